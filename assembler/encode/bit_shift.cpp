#include "encode/bit_shift.hpp"

#include "driver/assembly_state.hpp"
#include "encode/mnemonic_table.hpp"
#include "encode/operand_forms.hpp"
#include "output/object_memory.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {
namespace {

inline constexpr std::uint8_t PREFIX_CB = 0xCB;
inline constexpr std::uint8_t MEMORY_CODE = 6;  // the register field of (HL)

}  // namespace

std::int16_t encode_cb_operand(std::uint8_t op) {
    char* p = state.source_cursor;
    if (*p == '(') {
        ++state.source_cursor;
        skip_blanks();
        p = state.source_cursor;
        const char c = to_upper(p[0]);
        if (c == 'H') {
            if (to_upper(p[1]) != 'L') {
                report_error(ERROR_BAD_OPERAND);
                return -1;
            }
            emit_byte(PREFIX_CB);
            emit_byte(static_cast<std::uint8_t>(op + MEMORY_CODE));
            return close_register_bracket();
        }
        if (c == 'I') {
            const char r = to_upper(p[1]);
            if (r != 'X' && r != 'Y') {
                report_error(ERROR_BAD_OPERAND);
                return -1;
            }
            // The displacement comes before the final opcode byte.
            emit_byte(r == 'X' ? PREFIX_IX : PREFIX_IY);
            emit_byte(PREFIX_CB);
            state.source_cursor = p + 2;
            std::int16_t displacement = 0;
            if (parse_index_displacement(displacement) != 0) {
                report_error(ERROR_BAD_INDEX_ADDRESSING);
                return -1;
            }
            emit_byte(static_cast<std::uint8_t>(displacement));
            emit_byte(static_cast<std::uint8_t>(op + MEMORY_CODE));
            return 0;
        }
        report_operand_error();
        return -1;
    }
    const std::uint8_t code = register_code(*p);
    if (code != NO_REGISTER && is_end_char(p[1])) {
        emit_byte(PREFIX_CB);
        emit_byte(static_cast<std::uint8_t>(op + code));
        state.source_cursor = p + 1;
        return 0;
    }
    report_operand_error();
    return -1;
}

// handle_shift: RLC, RRC, RL, RR, SLA, SRA, SLI, SRL m — rotate or shift, "SLA (IX+3)"
std::int16_t handle_shift() {
    skip_blanks();
    return encode_cb_operand(current_base_opcode());
}

// handle_bit: BIT b,m, RES b,m, SET b,m — test, reset or set bit b, "SET 7,(HL)"
std::int16_t handle_bit() {
    skip_blanks();
    // A literal digit, not an expression.
    const char digit = *state.source_cursor;
    if (digit < '0' || digit > '7') {
        report_operand_error();
        return -1;
    }
    const char after = state.source_cursor[1];
    if (after != ',' && static_cast<unsigned char>(after) > 0x20) {
        ++state.source_cursor;
        report_error(ERROR_BAD_OPERAND);
        return -1;
    }
    if (reach_second_operand() != 0) return -1;
    return encode_cb_operand(static_cast<std::uint8_t>(current_base_opcode() + 8 * (digit - '0')));
}

}  // namespace orbasm
