/*
 * Compiles an expression once into a small stack program, and runs that program against the
 * machine when its value is wanted. Compiler reads the text in one pass and emits instructions as
 * it recognises them; evaluate() executes them in order, with jumps for && and ||. The two halves
 * must agree on what each instruction does to the stack, because the depth counted in emit() sizes
 * the stack that evaluate() uses without checks. A text that cannot be read raises ParseError,
 * which Expression::compile() turns into false and a message.
 */
#include "zx_expression.hpp"

#include <cstdio>
#include <stdexcept>

namespace zxrun {
namespace {

using spectrum::RegisterId;

// The instructions of a compiled expression; each works on the top of the stack.
enum OpCode : std::uint8_t {
    OP_CONST,       // push value
    OP_REG16,       // push register reg
    OP_REG_HIGH,    // push its high byte
    OP_REG_LOW,     // push its low byte
    OP_FLAG,        // push bit value of F
    OP_READ_BYTE,   // the byte at the top's address
    OP_READ_WORD,   // the word there, low byte first
    OP_NEGATE,      // 0 minus the top, as a chain that begins with "-"
    OP_APPLY,       // the two top values combined by the operator reg (+ - * / % & | ^)
    OP_MASK,        // the low 16 bits of the top: a chain's value
    OP_COMPARE,     // the two top values compared by the comparison reg: 0 or 1
    OP_AND_JUMP,    // &&: a false top stays (as 0) and jumps to value; otherwise it goes
    OP_OR_JUMP,     // ||: a true top becomes 1 and jumps to value; otherwise it goes
    OP_BOOL,        // the top as 0 or 1
};

// The comparisons, longest first so that "<=" is not read as "<".
enum Comparison : std::uint8_t { CMP_NE, CMP_LE, CMP_GE, CMP_EQ, CMP_LT, CMP_GT };
// The index of an entry is the Comparison value that compare() emits and holds() switches on, so
// both lists must keep the same order; the assertion checks only their length.
constexpr std::string_view COMPARISONS[] = {"<>", "<=", ">=", "=", "<", ">"};
static_assert(std::size(COMPARISONS) == CMP_GT + 1);

// The registers by name: the register, and which part of it.
struct RegisterName {
    std::string_view name;
    RegisterId reg;
    OpCode part;
    ValueKind kind;
};
constexpr RegisterName REGISTERS[] = {
    {"AF", spectrum::REG_AF, OP_REG16, KIND_WORD},     {"BC", spectrum::REG_BC, OP_REG16, KIND_WORD},
    {"DE", spectrum::REG_DE, OP_REG16, KIND_WORD},     {"HL", spectrum::REG_HL, OP_REG16, KIND_WORD},
    {"AF'", spectrum::REG_AF_, OP_REG16, KIND_WORD},   {"BC'", spectrum::REG_BC_, OP_REG16, KIND_WORD},
    {"DE'", spectrum::REG_DE_, OP_REG16, KIND_WORD},   {"HL'", spectrum::REG_HL_, OP_REG16, KIND_WORD},
    {"IX", spectrum::REG_IX, OP_REG16, KIND_WORD},     {"IY", spectrum::REG_IY, OP_REG16, KIND_WORD},
    {"SP", spectrum::REG_SP, OP_REG16, KIND_WORD},     {"PC", spectrum::REG_PC, OP_REG16, KIND_WORD},
    {"A", spectrum::REG_AF, OP_REG_HIGH, KIND_BYTE},   {"F", spectrum::REG_AF, OP_REG_LOW, KIND_BYTE},
    {"B", spectrum::REG_BC, OP_REG_HIGH, KIND_BYTE},   {"C", spectrum::REG_BC, OP_REG_LOW, KIND_BYTE},
    {"D", spectrum::REG_DE, OP_REG_HIGH, KIND_BYTE},   {"E", spectrum::REG_DE, OP_REG_LOW, KIND_BYTE},
    {"H", spectrum::REG_HL, OP_REG_HIGH, KIND_BYTE},   {"L", spectrum::REG_HL, OP_REG_LOW, KIND_BYTE},
    {"I", spectrum::REG_I, OP_REG16, KIND_BYTE},       {"R", spectrum::REG_R, OP_REG16, KIND_BYTE},
};
static_assert(std::size(REGISTERS) == 22);

// The flags by name: their bit in F.
struct FlagName {
    std::string_view name;
    std::uint8_t bit;
};
// With F at #41, FZ and FC are 1 and the other four are 0.
constexpr FlagName FLAGS[] = {{"FS", 7}, {"FZ", 6}, {"FH", 4}, {"FPV", 2}, {"FN", 1}, {"FC", 0}};
static_assert(std::size(FLAGS) == 6);

// The character itself is stored in the instruction's reg and switched on in apply(), where "^" is
// the default case; a new operator needs a case there too.
constexpr std::string_view OPERATORS = "+-*/%&|^";
// Parentheses deeper than this are refused (the parser recurses on them).
constexpr unsigned MAX_NESTING = 200;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
// The characters of a name, and those that may begin one (every byte from
// 'A' to 'z'), as orbasm reads names.
bool is_name_start(char c) { return c >= 'A' && c <= 'z'; }
// Since "#" and digits continue a name, "A#1" is one undefined name and not A followed by a
// number.
bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '$' || c == '_' || c == '#';
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A recursive descent over the text that emits the program as it goes, in
// the order of the adapter's parser: logic over && over comparisons over
// left-to-right chains of operands.
class Compiler {
public:
    // Keeps a reference to code, which must outlive the compiler and start out empty, since jump
    // targets are indexes counted from its beginning.
    Compiler(std::string_view text, std::vector<Expression::Op>& code) : text_(text), code_(code) {}

    ValueKind compile() {
        const ValueKind kind = logic();
        blanks();
        if (i_ < text_.size()) fail("unexpected \"" + std::string(text_.substr(i_)) + "\"");
        return kind;
    }
    unsigned max_depth() const { return max_depth_; }

private:
    // The '\0' past the end matches no token, so the parser can look ahead without testing the
    // length first.
    char at(std::size_t k) const { return k < text_.size() ? text_[k] : '\0'; }
    bool starts_with(std::string_view s) const { return text_.substr(i_, s.size()) == s; }
    void blanks() {
        while (at(i_) == ' ' || at(i_) == '\t') ++i_;
    }
    [[noreturn]] static void fail(const std::string& error) { throw ParseError(error); }

    // Emits one instruction; pushes (1), pops (-1) or keeps the stack's height.
    std::size_t emit(OpCode code, int effect, std::uint8_t reg = 0, std::uint16_t value = 0) {
        code_.push_back({code, reg, value});
        // Mirrors the height of the stack in evaluate(). "A+B" goes 1, 2, then back to 1 at
        // OP_APPLY, which makes max_depth_ 2.
        depth_ = static_cast<unsigned>(static_cast<int>(depth_) + effect);
        if (depth_ > max_depth_) max_depth_ = depth_;
        return code_.size() - 1;
    }

    ValueKind logic() { return binary("||", OP_OR_JUMP, true); }
    ValueKind conjunction() { return binary("&&", OP_AND_JUMP, false); }

    // Reads operands joined by op and leaves one value, 0 or 1 once op has occurred. For "A=1 &&
    // B=2" the left side is instructions 0 to 2, the jump is 3, the right side is 4 to 6 and
    // OP_BOOL is 7. The jump's target is filled in as 8 when the right side is done, so a false
    // left side skips B altogether, along with its memory reads and errors.
    ValueKind binary(std::string_view op, OpCode jump, bool outer) {
        ValueKind kind = outer ? conjunction() : compare();
        for (;;) {
            blanks();
            if (!starts_with(op)) return kind;
            i_ += 2;
            const std::size_t at_jump = emit(jump, 0);
            --depth_;  // when it does not jump, the left value goes
            outer ? conjunction() : compare();
            emit(OP_BOOL, 0);
            code_[at_jump].value = static_cast<std::uint16_t>(code_.size());
            kind = KIND_BIT;
        }
    }

    // Comparisons chain from the left on the 0 or 1 of the one before: "3>2>1" compares 1 with 1
    // and gives 0.
    ValueKind compare() {
        ValueKind kind = chain();
        for (;;) {
            blanks();
            std::size_t which = 0;
            while (which < std::size(COMPARISONS) && !starts_with(COMPARISONS[which])) ++which;
            if (which == std::size(COMPARISONS)) return kind;
            i_ += COMPARISONS[which].size();
            chain();
            emit(OP_COMPARE, -1, static_cast<std::uint8_t>(which));
            kind = KIND_BIT;
        }
    }

    // Operators have no precedence here: "2+3*4" is 20. A leading sign belongs to the first
    // operand alone, so "-2+5" is 3. A lone operand keeps its kind, so A is shown as a byte while
    // "A+0" is shown as a word.
    ValueKind chain() {
        blanks();
        char sign = '+';
        if (at(i_) == '+' || at(i_) == '-') sign = text_[i_++];
        ValueKind kind = operand();
        bool plain = sign == '+';
        if (sign == '-') emit(OP_NEGATE, 0);
        for (;;) {
            blanks();
            const char c = at(i_);
            // "&&" and "||" belong to the logic above.
            if (c == '\0' || OPERATORS.find(c) == std::string_view::npos || ((c == '&' || c == '|') && at(i_ + 1) == c))
                break;
            ++i_;
            operand();
            emit(OP_APPLY, -1, static_cast<std::uint8_t>(c));
            plain = false;
        }
        if (plain) return kind;
        // Cutting to 16 bits waits until the chain ends, so steps in between can be negative:
        // "0-1/2" is 0, not #7FFF. The comparisons then see an unsigned value, which makes "0-1>5"
        // true.
        emit(OP_MASK, 0);
        return KIND_WORD;
    }

    // Parentheses read memory and do not group: "(HL)" is the byte at HL, and "W(SP)" is the word
    // at SP. The W must touch its parenthesis, or it is taken as a name. What stands inside may be
    // a whole expression with && and ||.
    ValueKind operand() {
        blanks();
        const char c = at(i_);
        if (c == '(' || ((c == 'W' || c == 'w') && at(i_ + 1) == '(')) {
            const bool word = c != '(';
            i_ += word ? 2 : 1;
            if (++nesting_ > MAX_NESTING) fail("the expression is nested too deeply");
            logic();
            --nesting_;
            blanks();
            if (at(i_) != ')') fail("a \")\" is missing after \"" + std::string(text_.substr(0, i_)) + "\"");
            ++i_;
            emit(word ? OP_READ_WORD : OP_READ_BYTE, 0);
            return word ? KIND_WORD : KIND_BYTE;
        }
        if (is_digit(c)) {
            // Larger numbers wrap instead of failing: 65537 becomes 1.
            unsigned v = 0;
            while (is_digit(at(i_))) v = (v * 10 + static_cast<unsigned>(text_[i_++] - '0')) & 0xFFFF;
            return constant(v);
        }
        // A "%" where an operand is due begins a binary number, while chain() takes one after an
        // operand as the remainder: "7%%11" is 7 modulo 3, so 1.
        if (c == '#' || c == '%') {
            const unsigned base = c == '#' ? 16 : 2;
            const auto digit = [&](char d) { return base == 16 ? hex_digit(d) : d == '0' || d == '1' ? d - '0' : -1; };
            ++i_;
            if (digit(at(i_)) < 0) fail(std::string("a digit must follow ") + c);
            unsigned v = 0;
            while (digit(at(i_)) >= 0) v = (v * base + static_cast<unsigned>(digit(text_[i_++]))) & 0xFFFF;
            return constant(v);
        }
        if (c == '"') return character();
        if (c == '$' || is_name_start(c)) return name();
        if (c == '\0') fail("an operand is missing");
        fail("no operand at \"" + std::string(text_.substr(i_)) + "\"");
    }

    ValueKind constant(unsigned value) {
        emit(OP_CONST, 1, 0, static_cast<std::uint16_t>(value));
        return KIND_WORD;
    }

    // "c": one character (one code point of UTF-8 up to U+FFFF), its low byte.
    ValueKind character() {
        const auto lead = static_cast<unsigned char>(at(i_ + 1));
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Strips the length marker from the first byte, leaving 5, 4 or 3 bits for two, three or
        // four bytes. For the bytes E2 82 AC code goes #2, #82, #20AC, and the constant is #AC.
        unsigned code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(at(i_ + 1 + k)) & 0x3F);
        if (i_ + 1 >= text_.size() || code < 0x20 || code > 0xFFFF || at(i_ + 1 + length) != '"')
            fail("a character constant is one character between double quotes");
        i_ += length + 2;
        return constant(code & 0xFF);
    }

    ValueKind name() {
        const std::size_t from = i_;
        ++i_;
        while (i_ < text_.size() && is_name_char(text_[i_])) ++i_;
        std::string written(text_.substr(from, i_ - from));
        std::string key = upper(written);
        // Only these four pairs have a second set. After another name the apostrophe stays in the
        // text, so "IX'" fails on what is left over.
        if (at(i_) == '\'' && (key == "AF" || key == "BC" || key == "DE" || key == "HL")) {
            written += '\'';
            key += '\'';
            ++i_;
        }
        if (key == "$") key = "PC";
        for (const RegisterName& r : REGISTERS)
            if (r.name == key) {
                emit(r.part, 1, r.reg);
                return r.kind;
            }
        for (const FlagName& f : FLAGS)
            if (f.name == key) {
                emit(OP_FLAG, 1, 0, f.bit);
                return KIND_BIT;
            }
        fail(written + " is not defined");
    }

    std::string_view text_;
    std::vector<Expression::Op>& code_;
    std::size_t i_ = 0;
    unsigned depth_ = 0, max_depth_ = 0, nesting_ = 0;
};

// One step of the left-to-right arithmetic, on the 32-bit accumulator.
EvalStatus apply(char op, std::int32_t& acc, std::int32_t v) {
    // Unsigned copies let sums, differences and products wrap, where signed overflow would be
    // undefined.
    const auto a = static_cast<std::uint32_t>(acc), b = static_cast<std::uint32_t>(v);
    switch (op) {
    case '+': acc = static_cast<std::int32_t>(a + b); break;
    case '-': acc = static_cast<std::int32_t>(a - b); break;
    case '/':
        if (v == 0) return EVAL_DIVISION_BY_ZERO;
        // Signed division drops the fraction toward zero: "0-7/2" reaches -3 here and ends as
        // #FFFD.
        acc /= v;
        break;
    case '%':
        if (v == 0) return EVAL_DIVISION_BY_ZERO;
        acc %= v;
        break;
    case '*': {
        const auto product = static_cast<std::int32_t>(a * b);
        // "300*300" is 90000 and is refused. A negative product within range loses its sign at
        // once: "0-2*3" leaves 65530, so a following "/2" gives 32765.
        if (product < -32768 || product > 65535) return EVAL_PRODUCT_TOO_LARGE;
        acc = product & 0xFFFF;
        break;
    }
    case '&': acc &= v; break;
    case '|': acc |= v; break;
    default: acc ^= v; break;
    }
    return EVAL_DONE;
}

bool holds(std::uint8_t comparison, std::int32_t a, std::int32_t b) {
    switch (comparison) {
    case CMP_NE: return a != b;
    case CMP_LE: return a <= b;
    case CMP_GE: return a >= b;
    case CMP_EQ: return a == b;
    case CMP_LT: return a < b;
    default: return a > b;
    }
}

}  // namespace

const char* eval_message(EvalStatus status) {
    switch (status) {
    case EVAL_DIVISION_BY_ZERO: return "division by zero";
    case EVAL_PRODUCT_TOO_LARGE: return "the product is too large";
    default: return "";
    }
}

bool Expression::compile(std::string_view text, std::string& error) {
    code_.clear();
    Compiler compiler(text, code_);
    try {
        kind_ = compiler.compile();
    } catch (const ParseError& e) {
        error = e.what();
        // Drops the half-built program, in which jumps may still lack their targets.
        code_.clear();
        return false;
    }
    depth_ = compiler.max_depth();
    return true;
}

// Needs a program from a successful compile(), as an empty one would leave no value to read at the
// end. BreakRule sees to this by keeping only what compiled. When the status is not EVAL_DONE,
// value is left as it was.
EvalStatus Expression::evaluate(const spectrum::Spectrum128& machine, std::uint16_t& value) const {
    constexpr unsigned SMALL = 32;
    std::int32_t small[SMALL];
    std::vector<std::int32_t> large;
    std::int32_t* stack = small;
    // Expressions of up to 32 values run on the local array, which spares a heap allocation at
    // each evaluation.
    if (depth_ > SMALL) {
        large.resize(depth_);
        stack = large.data();
    }
    std::int32_t* top = stack - 1;  // the value on top
    const auto reg = [&](std::uint8_t r) { return machine.register_value(static_cast<RegisterId>(r)); };
    for (std::size_t pc = 0; pc < code_.size(); ++pc) {
        const Op& op = code_[pc];
        switch (op.code) {
        case OP_CONST: *++top = op.value; break;
        case OP_REG16: *++top = reg(op.reg); break;
        case OP_REG_HIGH: *++top = reg(op.reg) >> 8; break;
        case OP_REG_LOW: *++top = reg(op.reg) & 0xFF; break;
        case OP_FLAG: *++top = reg(spectrum::REG_AF) >> op.value & 1; break;
        case OP_READ_BYTE: *top = machine.read(static_cast<std::uint16_t>(*top)); break;
        case OP_READ_WORD: {
            // Addresses wrap at 16 bits, so a word at #FFFF takes its high byte from address 0.
            const auto address = static_cast<std::uint16_t>(*top);
            *top = machine.read(address) | machine.read(static_cast<std::uint16_t>(address + 1)) << 8;
            break;
        }
        case OP_NEGATE: *top = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(*top)); break;
        case OP_APPLY: {
            // The right operand is on top; the result replaces the left one below it.
            const std::int32_t v = *top--;
            if (const EvalStatus status = apply(static_cast<char>(op.reg), *top, v); status != EVAL_DONE)
                return status;
            break;
        }
        case OP_MASK: *top &= 0xFFFF; break;
        case OP_COMPARE: {
            const std::int32_t b = *top--;
            *top = holds(op.reg, *top, b) ? 1 : 0;
            break;
        }
        case OP_AND_JUMP:
            // One less than the target, because the loop adds 1 before the next instruction. The 0
            // stays as the result when it jumps; otherwise it is dropped to make room for the
            // right side.
            if (*top == 0) pc = op.value - 1u;
            else --top;
            break;
        case OP_OR_JUMP:
            if (*top != 0) {
                *top = 1;
                pc = op.value - 1u;
            } else {
                --top;
            }
            break;
        default: *top = *top != 0 ? 1 : 0; break;
        }
    }
    value = static_cast<std::uint16_t>(*top);
    return EVAL_DONE;
}

// The value 5 is shown as "#05" for a byte and "#0005" for a word, and a bit as plain 0 or 1.
std::string format_value(std::uint16_t value, ValueKind kind) {
    char text[8];
    if (kind == KIND_BIT) std::snprintf(text, sizeof text, "%u", value);
    else std::snprintf(text, sizeof text, kind == KIND_BYTE ? "#%02X" : "#%04X", value);
    return text;
}

}  // namespace zxrun
