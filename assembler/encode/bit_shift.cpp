#include "encode/bit_shift.hpp"

#include "encode/operand_forms.hpp"
#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {
void encode_cb_operand(std::uint8_t op) {
    if (*state.source_cursor == '(') return encode_memory_operand(PREFIX_CB, static_cast<std::uint8_t>(op + MEMORY_CODE));
    const std::uint8_t code = lone_register_code(state.source_cursor);
    if (code == NO_REGISTER) {
        report_operand_error();
        return;
    }
    emit_byte(PREFIX_CB);
    emit_byte(static_cast<std::uint8_t>(op + code));
    ++state.source_cursor;
}

// handle_shift: RLC, RRC, RL, RR, SLA, SRA, SLI, SRL m — rotate or shift, "SLA (IX+3)"
void handle_shift() {
    skip_blanks();
    return encode_cb_operand(state.opcodes.base);
}

// handle_bit: BIT b,m, RES b,m, SET b,m — test, reset or set bit b, "SET 7,(HL)"
void handle_bit() {
    skip_blanks();
    // A literal digit, not an expression.
    const char digit = *state.source_cursor;
    if (digit < '0' || digit > '7') {
        report_operand_error();
        return;
    }
    const char after = state.source_cursor[1];
    if (after != ',' && static_cast<unsigned char>(after) > 0x20) {
        ++state.source_cursor;
        report_error(ERROR_BAD_OPERAND);
        return;
    }
    if (reach_second_operand() != 0) return;
    return encode_cb_operand(static_cast<std::uint8_t>(state.opcodes.base + 8 * (digit - '0')));
}

}  // namespace orbasm
