/*
 * Turns the operand text at the shared cursor into a 16-bit value, working strictly from left to
 * right without precedence, so 2+3*4 gives 20. The evaluator reads an operand, first as a literal
 * and then as a symbol, and joins it to the running value with the operator met before it. Each
 * literal parser moves the cursor past what it takes, and a successful evaluation leaves it on the
 * character that closed the expression.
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

// Returns int because OP_ADD is 0, so only a negative value can mean that no operator was found.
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

// The value is cut to 16 bits after each digit without an error, so 70000 gives 4464. With no
// digit at the cursor it gives 0 and moves nothing.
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

std::uint16_t parse_binary() {
    char* p = state.source_cursor;
    std::uint16_t value = 0;
    while (*p == '0' || *p == '1') value = static_cast<std::uint16_t>(value * 2u + unsigned(*p++ - '0'));
    state.source_cursor = p;
    return value;
}

// PRIMARY_NONE leaves the cursor unmoved, so the caller can try a name at the same place.
// PRIMARY_BAD means that the error is already reported.
std::int16_t parse_primary(std::uint16_t& result) {
    char c = *state.source_cursor;
    if (is_digit(c)) {
        result = parse_decimal();
        return PRIMARY_OK;
    }
    if (c == '"') {
        ++state.source_cursor;
        unsigned char byte = static_cast<unsigned char>(*state.source_cursor);
        result = byte;
        // Refused before the cursor steps over it, so a constant cut off by the line end cannot
        // carry the cursor past the CR.
        if (byte < 0x20) {
            report_error(ERROR_BAD_CHAR_CONSTANT);
            return PRIMARY_BAD;
        }
        ++state.source_cursor;
        if (*state.source_cursor != '"') {
            report_error(ERROR_BAD_CHAR_CONSTANT);
            return PRIMARY_BAD;
        }
        ++state.source_cursor;
        return PRIMARY_OK;
    }
    if (c == '#') {
        ++state.source_cursor;
        if (hex_digit_value(*state.source_cursor) < 0) {
            report_error(ERROR_BAD_NUMBER);
            return PRIMARY_BAD;
        }
        result = parse_hex();
        return PRIMARY_OK;
    }
    // Where an operand is due, '%' starts a binary number; after an operand it is the remainder,
    // so 7%%10 is 7 modulo 2, which is 1.
    if (c == '%') {
        ++state.source_cursor;
        if (*state.source_cursor != '0' && *state.source_cursor != '1') {
            report_error(ERROR_BAD_NUMBER);
            return PRIMARY_BAD;
        }
        result = parse_binary();
        return PRIMARY_OK;
    }
    return PRIMARY_NONE;
}

std::int16_t evaluate_expression(std::uint16_t& result) {
    // In pass 1 nothing is read and the cursor stays put, so a caller that needs the value then
    // uses evaluate_forced.
    if (state.pass_number == 1) {
        result = 0;
        return EVAL_UNDEFINED;
    }
    int pending = OP_ADD;
    // The accumulator is a 32-bit two's-complement value; additions and
    // subtractions are made in unsigned 32-bit arithmetic so that they wrap.
    std::uint32_t accumulator = 0;
    bool undefined = false;

    if (*state.source_cursor == '+') {
        ++state.source_cursor;
    } else if (*state.source_cursor == '-') {
        pending = OP_SUB;
        ++state.source_cursor;
    }
    skip_blanks();
    std::uint16_t operand = 0;
    std::int16_t status = parse_primary(operand);
    for (;;) {
        if (status == PRIMARY_BAD) return EVAL_BAD;
        if (status == PRIMARY_NONE) {
            std::int16_t lookup = lookup_symbol(LOOKUP_REFER, operand, SYMBOL_LABEL);
            if (lookup == LOOKUP_UNDEFINED) {
                operand = 1;  // so that a division by an undefined label reports nothing
                undefined = true;
            } else if (lookup != LOOKUP_OK) {
                return EVAL_BAD;
            }
        }
        const std::int32_t acc = static_cast<std::int32_t>(accumulator);
        const std::int32_t value = operand;
        switch (pending) {
            case OP_ADD: accumulator += operand; break;
            case OP_SUB: accumulator -= operand; break;
            case OP_DIV:
            case OP_REM:
                if (operand == 0) {
                    report_error(ERROR_DIVISION_BY_ZERO);
                    return EVAL_FAILED;
                }
                // The division is signed and truncates towards zero: -7/2 gives -3, returned as
                // 65533. The divisor is 1 to 65535, so the quotient cannot overflow.
                accumulator = static_cast<std::uint32_t>(pending == OP_DIV ? acc / value : acc % value);
                break;
            case OP_MUL: {
                std::int64_t product = static_cast<std::int64_t>(acc) * value;
                std::int32_t product32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(product));
                if (product32 < -32768 || product32 > 65535) {
                    report_error(ERROR_MULTIPLY_OVERFLOW);
                    return EVAL_FAILED;
                }
                // Only the low 16 bits are kept, so a negative product goes on as a positive
                // number: -1*2 becomes 65534, and a following /2 gives 32767.
                accumulator = static_cast<std::uint16_t>(product32);
                break;
            }
            case OP_AND: accumulator &= operand; break;
            case OP_OR: accumulator |= operand; break;
            case OP_XOR: accumulator ^= operand; break;
        }
        skip_blanks();
        char c = *state.source_cursor;
        int op = operator_of(c);
        if (op < 0) {
            if (is_end_char(c) || c == ',' || c == ')') {
                // One undefined label makes the whole result 0, but the rest was still parsed, so
                // later errors in it are reported. Otherwise the low 16 bits are returned: 5-7
                // gives 65534.
                result = undefined ? 0 : static_cast<std::uint16_t>(accumulator);
                return undefined ? EVAL_UNDEFINED : EVAL_OK;
            }
            report_error(ERROR_BAD_OPERATOR);
            return EVAL_BAD;
        }
        pending = op;
        ++state.source_cursor;
        skip_blanks();
        status = parse_primary(operand);
    }
}

// Posing as pass 2 gets past the early return of pass 1; the real pass number must be put back for
// the code that follows.
std::int16_t evaluate_forced(std::uint16_t& result) {
    std::uint8_t saved = state.pass_number;
    state.pass_number = 2;
    std::int16_t status = evaluate_expression(result);
    state.pass_number = saved;
    return status;
}

}  // namespace orbasm
