/*
 * Reads constants, names and whole expressions at the shared source cursor and reduces them to
 * 16-bit values. The evaluator alternates between one operand, tried first as a constant and then
 * as a name, and one operator, folding each operand into a running accumulator. A successful read
 * leaves the cursor just after what it read, and the next step starts from there. Faults are
 * reported where they are found, and the returned status tells the caller how the evaluation
 * ended. The pass number in the shared state decides whether an expression is read at all.
 */
#include "scan/expression.hpp"

#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {
namespace {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

enum Operator : char { OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_REM, OP_AND, OP_OR, OP_XOR };

// Returns -1 for a character that is no operator, which cannot clash with an Operator value since
// those start at 0.
int operator_of(char c) {
    switch (c) {
        case '+': return OP_ADD;
        case '-': return OP_SUB;
        case '*': return OP_MUL;
        case '/': return OP_DIV;
        case '%': return OP_REM;
        case '&': return OP_AND;
        case '|': return OP_OR;
        case '^': return OP_XOR;
        default: return -1;
    }
}

}  // namespace

// The cast in each step drops the high bits: 70000 reaches 7000, then 70000 - 65536 = 4464.
std::uint16_t parse_decimal() {
    char* p = state.source_cursor;
    std::uint16_t value = 0;
    while (is_digit(*p)) value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*p++ - '0'));
    state.source_cursor = p;
    return value;
}

std::uint16_t parse_hex() {
    char* p = state.source_cursor;
    std::uint16_t value = 0;
    for (int d; (d = hex_digit_value(*p)) >= 0; ++p) value = static_cast<std::uint16_t>(value * 16u + unsigned(d));
    state.source_cursor = p;
    return value;
}

// Stops at the first other character, so %102 yields 2 and leaves the last digit at the cursor for
// the caller to judge.
std::uint16_t parse_binary() {
    char* p = state.source_cursor;
    std::uint16_t value = 0;
    while (*p == '0' || *p == '1') value = static_cast<std::uint16_t>(value * 2u + unsigned(*p++ - '0'));
    state.source_cursor = p;
    return value;
}

// On NONE neither the cursor nor result has changed, so the caller can try the same character as a
// name.
PrimaryStatus parse_primary(std::uint16_t& result) {
    char c = *state.source_cursor;
    if (is_digit(c)) {
        result = parse_decimal();
        return PrimaryStatus::OK;
    }
    if (c == '"') {
        ++state.source_cursor;
        // Unsigned, so that a character above 0x7F gives 128 to 255 and not a negative number.
        unsigned char byte = static_cast<unsigned char>(*state.source_cursor);
        result = byte;
        // Stops at a control byte such as CR or NUL before the cursor can pass the end of the
        // line. A quote is accepted as the character itself: three quotes in a row give 34.
        if (byte < 0x20) {
            report_error(ERROR_BAD_CHAR_CONSTANT);
            return PrimaryStatus::BAD;
        }
        ++state.source_cursor;
        if (*state.source_cursor != '"') {
            report_error(ERROR_BAD_CHAR_CONSTANT);
            return PrimaryStatus::BAD;
        }
        ++state.source_cursor;
        return PrimaryStatus::OK;
    }
    if (c == '#') {
        ++state.source_cursor;
        // At least one digit is required here, because parse_hex would return 0 for an empty run.
        if (hex_digit_value(*state.source_cursor) < 0) {
            report_error(ERROR_BAD_NUMBER);
            return PrimaryStatus::BAD;
        }
        result = parse_hex();
        return PrimaryStatus::OK;
    }
    if (c == '%') {
        ++state.source_cursor;
        if (*state.source_cursor != '0' && *state.source_cursor != '1') {
            report_error(ERROR_BAD_NUMBER);
            return PrimaryStatus::BAD;
        }
        result = parse_binary();
        return PrimaryStatus::OK;
    }
    return PrimaryStatus::NONE;
}

namespace {

// The macro parameter =n at the cursor (on its '='), inside an expansion.
LookupStatus read_macro_parameter(std::uint16_t& value) {
    if (!state.macros.in_macro) {
        report_error(ERROR_PARAM_OUTSIDE_MACRO);
        return LookupStatus::FAILED;
    }
    const char digit = state.source_cursor[1];
    if (!is_digit(digit)) {
        report_error(ERROR_TOO_MANY_PARAMS);
        return LookupStatus::FAILED;
    }
    const int n = digit - '0';
    if (state.macros.macro_param_set[n] == 0) {
        // The digit must be set before the report, which reads the finished message text.
        set_missing_parameter_digit(digit);
        report_error(ERROR_PARAM_NOT_GIVEN);
        return LookupStatus::FAILED;
    }
    value = state.macros.macro_params[n];
    // Passes '=' and a single digit. In =12 parameter 1 is read and the 2 remains, which the
    // evaluator then rejects as a bad operator.
    state.source_cursor += 2;
    return LookupStatus::OK;
}

// One operand of an expression: a constant or a name operand. A label not
// defined yet reads as 1, so that a division by it reports nothing, and sets
// undefined. False after a malformed operand.
bool read_operand(std::uint16_t& operand, bool& undefined) {
    const PrimaryStatus primary = parse_primary(operand);
    if (primary != PrimaryStatus::NONE) return primary == PrimaryStatus::OK;
    const LookupStatus lookup = resolve_reference(operand);
    if (lookup == LookupStatus::UNDEFINED) {
        operand = 1;
        undefined = true;
        return true;
    }
    return lookup == LookupStatus::OK;
}

// Applies an operator to the accumulator, a 32-bit two's-complement value;
// additions and subtractions are made in unsigned 32-bit arithmetic so that
// they wrap. False after a computation that failed (reported).
bool apply_operator(int op, std::uint32_t& accumulator, std::uint16_t operand) {
    const std::int32_t acc = static_cast<std::int32_t>(accumulator);
    // The operand is widened without a sign, so it is 0 to 65535 and a quotient cannot overflow.
    const std::int32_t value = operand;
    switch (op) {
        case OP_ADD: accumulator += operand; break;
        case OP_SUB: accumulator -= operand; break;
        case OP_DIV:
        case OP_REM:
            if (operand == 0) {
                report_error(ERROR_DIVISION_BY_ZERO);
                return false;
            }
            // Signed division truncates toward zero: -7 / 2 gives -3, which ends as 65533 in the
            // 16-bit result.
            accumulator = static_cast<std::uint32_t>(op == OP_DIV ? acc / value : acc % value);
            break;
        case OP_MUL: {
            std::int64_t product = static_cast<std::int64_t>(acc) * value;
            std::int32_t product32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(product));
            if (product32 < -32768 || product32 > 65535) {
                report_error(ERROR_MULTIPLY_OVERFLOW);
                return false;
            }
            // Only the low 16 bits are kept, so a negative product continues as a positive number:
            // -1*2/2 goes from 65534 to 32767.
            accumulator = static_cast<std::uint16_t>(product32);
            break;
        }
        case OP_AND: accumulator &= operand; break;
        case OP_OR: accumulator |= operand; break;
        case OP_XOR: accumulator ^= operand; break;
    }
    return true;
}

}  // namespace

LookupStatus resolve_reference(std::uint16_t& value) {
    const char c = *state.source_cursor;
    if (c == '$') {
        // Uses the address saved at the start of the line, so '$' has the same value in all
        // operands of a line. The sum wraps at 65536.
        value = static_cast<std::uint16_t>(state.line_address + state.disp_offset);
        state.dollar_read = true;
        ++state.source_cursor;
        return LookupStatus::OK;
    }
    if (c == '=') return read_macro_parameter(value);
    return lookup_symbol(LOOKUP_REFER, value, SYMBOL_LABEL);
}

EvalStatus evaluate_expression(std::uint16_t& result) {
    if (state.pass_number == 1) {
        result = 0;
        return EvalStatus::UNDEFINED;
    }
    // A sign before the first operand applies to it.
    int pending = OP_ADD;
    // The sign is looked for before any blanks are skipped, so the caller must already have moved
    // the cursor to the expression.
    if (*state.source_cursor == '+') {
        ++state.source_cursor;
    } else if (*state.source_cursor == '-') {
        pending = OP_SUB;
        ++state.source_cursor;
    }
    // Starting at 0 lets a leading minus be an ordinary subtraction: -5+3 goes 0, -5, -2 and
    // returns 65534. There is no precedence: 2+3*4 goes 2, 5, 20.
    std::uint32_t accumulator = 0;
    bool undefined = false;
    for (;;) {
        skip_blanks();
        std::uint16_t operand = 0;
        // Both early returns leave result as the caller had it. BAD makes evaluate_operand add
        // error 12, while FAILED does not.
        if (!read_operand(operand, undefined)) return EvalStatus::BAD;
        if (!apply_operator(pending, accumulator, operand)) return EvalStatus::FAILED;
        skip_blanks();
        const char c = *state.source_cursor;
        pending = operator_of(c);
        if (pending < 0) {
            if (is_end_char(c) || c == ',' || c == ')') {
                // With an undefined label the accumulator was built on a substitute 1, so it is
                // discarded for 0. The cursor stays on the terminator for the caller.
                result = undefined ? 0 : static_cast<std::uint16_t>(accumulator);
                return undefined ? EvalStatus::UNDEFINED : EvalStatus::OK;
            }
            report_error(ERROR_BAD_OPERATOR);
            return EvalStatus::BAD;
        }
        ++state.source_cursor;
    }
}

EvalStatus evaluate_forced(std::uint16_t& result) {
    std::uint8_t saved = state.pass_number;
    // Any pass but 1 makes the evaluator read the text; the real number is put back whatever the
    // status.
    state.pass_number = 2;
    const EvalStatus status = evaluate_expression(result);
    state.pass_number = saved;
    return status;
}

}  // namespace orbasm
