#include "encode/stack_io.hpp"

#include <iterator>

#include "encode/operand_forms.hpp"
#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"

namespace orbasm {
namespace {

inline constexpr std::uint8_t OPCODE_EX_SP_HL = 0xE3;
inline constexpr std::uint8_t OPCODE_EX_AF_AF = 0x08;
inline constexpr std::uint8_t OPCODE_EX_DE_HL = 0xEB;
inline constexpr std::uint8_t OPCODE_IN_A_PORT = 0xDB;
inline constexpr std::uint8_t OPCODE_IN_R_C = 0x40;   // after ED, + 8 x r
inline constexpr std::uint8_t OPCODE_OUT_PORT_A = 0xD3;
inline constexpr std::uint8_t OPCODE_OUT_C_R = 0x41;  // after ED, + 8 x r
inline constexpr std::uint8_t REGISTER_A = 7;

// IM 0, IM 1, IM 2: the byte after ED.
inline constexpr std::uint8_t InterruptModeTable[] = {0x46, 0x56, 0x5E};
static_assert(std::size(InterruptModeTable) == 3);

// The C of (C) at the cursor: a C that does not begin a longer name.
bool at_port_c() {
    const char* p = state.source_cursor;
    return to_upper(p[0]) == 'C' && !is_name_char(p[1]);
}

}  // namespace

// handle_push_pop: PUSH qq, POP qq with BC, DE, HL, AF, IX, IY — stack transfer, "PUSH AF"
void handle_push_pop() {
    skip_blanks();
    char* p = state.source_cursor;
    // BC, DE, HL, AF, IX, IY; anything else is error 1, or 2 when missing.
    const RegisterPair pair = register_pair(p);
    if (pair == PAIR_NONE || pair == PAIR_SP) {
        report_operand_error();
        return;
    }
    if (pair == PAIR_IX || pair == PAIR_IY) emit_byte(index_prefix(p));
    const std::uint8_t field = pair_field(pair);
    emit_byte(static_cast<std::uint8_t>(state.opcodes.base + field));
    // One register pair per instruction, and nothing glued to it (AF').
    if (!is_end_char(p[2])) {
        state.source_cursor = p + 2;
        report_error(ERROR_BAD_OPERAND);
        return;
    }
}

// handle_ex: EX (SP),HL, EX (SP),IX, EX (SP),IY, EX AF,AF', EX DE,HL — exchange, "EX DE,HL"
void handle_ex() {
    skip_blanks();
    const char first = to_upper(*state.source_cursor);
    if (first == '(') {
        ++state.source_cursor;
        skip_blanks();
        const char* p = state.source_cursor;
        if (to_upper(p[0]) != 'S' || to_upper(p[1]) != 'P') {
            report_error(ERROR_BAD_OPERAND);
            return;
        }
        // The closing bracket is not examined.
        if (reach_second_operand() != 0) return;
        p = state.source_cursor;
        const char second = to_upper(p[0]);
        if (second == 'H') {
            emit_byte(OPCODE_EX_SP_HL);
            return;
        }
        if (second == 'I') {
            const std::uint8_t prefix = index_prefix(p);
            if (prefix == NO_PREFIX) {
                report_error(ERROR_BAD_OPERAND);
                return;
            }
            emit_byte(prefix);
            emit_byte(OPCODE_EX_SP_HL);
            return;
        }
        report_operand_error();
        return;
    }
    // AF,AF' and DE,HL are known by their first letters; the opcode goes out
    // before the second operand is checked.
    if (first == 'A') {
        emit_byte(OPCODE_EX_AF_AF);
        skip_to_next_operand();
        if (to_upper(*state.source_cursor) != 'A') {
            report_operand_error();
            return;
        }
        return;
    }
    if (first == 'D') {
        emit_byte(OPCODE_EX_DE_HL);
        skip_to_next_operand();
        const char* p = state.source_cursor;
        if (to_upper(p[0]) != 'H' || to_upper(p[1]) != 'L') {
            report_operand_error();
            return;
        }
        return;
    }
    report_operand_error();
}

// handle_im: IM 0, IM 1, IM 2 — interrupt mode, "IM 2"
void handle_im() {
    skip_blanks();
    emit_byte(PREFIX_ED);
    // A literal digit, not an expression.
    const char mode = *state.source_cursor;
    if (mode < '0' || mode > '2') {
        report_operand_error();
        return;
    }
    emit_byte(InterruptModeTable[mode - '0']);
    ++state.source_cursor;
    if (!is_end_char(*state.source_cursor)) {
        report_error(ERROR_BAD_OPERAND);
        return;
    }
}

// handle_in: IN A,(n), IN r,(C) — port input, "IN A,(#FE)"
void handle_in() {
    skip_blanks();
    const char* p = state.source_cursor;
    const std::uint8_t code = register_code(p[0]);
    if (code == NO_REGISTER || is_name_char(p[1])) {
        report_operand_error();
        return;
    }
    if (reach_second_operand() != 0) return;
    if (*state.source_cursor != '(') {
        report_error(ERROR_NO_OPENING_BRACKET);
        return;
    }
    ++state.source_cursor;
    skip_blanks();
    if (code == REGISTER_A && !at_port_c()) {
        // The port number; its closing bracket is not required.
        std::uint16_t port = 0;
        if (evaluate_operand(port) != 0) return;
        if (static_cast<std::int16_t>(port) < 0 || port > 255) {
            report_error(ERROR_BYTE_EXPECTED);
            return;
        }
        emit_byte(OPCODE_IN_A_PORT);
        emit_byte(static_cast<std::uint8_t>(port));
        return;
    }
    if (to_upper(*state.source_cursor) != 'C') {
        report_operand_error();
        return;
    }
    ++state.source_cursor;
    skip_blanks();
    if (*state.source_cursor != ')') {
        report_error(ERROR_NO_CLOSING_BRACKET);
        return;
    }
    emit_byte(PREFIX_ED);
    emit_byte(static_cast<std::uint8_t>(OPCODE_IN_R_C + (code << 3)));
}

// handle_out: OUT (n),A, OUT (C),r — port output, "OUT (#FE),A"
void handle_out() {
    skip_blanks();
    if (*state.source_cursor != '(') {
        report_error(ERROR_NO_OPENING_BRACKET);
        return;
    }
    ++state.source_cursor;
    skip_blanks();
    if (at_port_c()) {
        // The bracket after C is not required.
        if (reach_second_operand() != 0) return;
        const char* p = state.source_cursor;
        const std::uint8_t code = register_code(p[0]);
        if (code == NO_REGISTER || (p[1] != ')' && !is_end_char(p[1]))) {
            report_error(ERROR_BAD_OPERAND);
            return;
        }
        emit_byte(PREFIX_ED);
        emit_byte(static_cast<std::uint8_t>(OPCODE_OUT_C_R + (code << 3)));
        return;
    }
    emit_byte(OPCODE_OUT_PORT_A);
    std::uint16_t port = 0;
    // A malformed port has been reported by the evaluator.
    if (evaluate_expression(port) == EvalStatus::BAD) return;
    if (static_cast<std::int16_t>(port) < 0 || port > 255) {
        report_error(ERROR_BYTE_EXPECTED);
        return;
    }
    emit_byte(static_cast<std::uint8_t>(port));
    // Neither the closing bracket nor what follows the A is examined.
    if (skip_to_next_operand() != 0 || to_upper(*state.source_cursor) != 'A') {
        report_operand_error();
        return;
    }
}

}  // namespace orbasm
