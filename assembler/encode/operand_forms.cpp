/*
 * Reads Z80 operand text at the shared state.source_cursor and emits the matching instruction
 * bytes. encode_r8_operand is the widest entry: it hands a bracketed operand to
 * encode_memory_operand, which uses parse_index_displacement and close_register_bracket, and
 * otherwise tries a register letter, then an immediate value. The encoders return nothing, so a
 * failure shows only as a reported error, and bytes emitted before it stay.
 */
#include "encode/operand_forms.hpp"

#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {

// The field is already shifted to bits 3 to 5, so it can be added straight to an opcode base. A
// lone P is accepted only after PE and PO have been ruled out.
std::uint8_t parse_condition() {
    const char* p = state.source_cursor;
    std::uint8_t field;
    int length = 1;
    switch (to_upper(p[0])) {
        case 'C': field = 0x18; break;
        case 'Z': field = 0x08; break;
        case 'M': field = 0x38; break;
        case 'N':
            length = 2;
            if (to_upper(p[1]) == 'C')
                field = 0x10;
            else if (to_upper(p[1]) == 'Z')
                field = 0x00;
            else
                return NO_CONDITION;
            break;
        case 'P':
            if (to_upper(p[1]) == 'E') {
                field = 0x28;
                length = 2;
            } else if (to_upper(p[1]) == 'O') {
                field = 0x20;
                length = 2;
            } else {
                field = 0x30;
            }
            break;
        default: return NO_CONDITION;
    }
    // A name character after it makes the word a label (CALC, NZERO, PEEK).
    if (is_name_char(p[length])) return NO_CONDITION;
    return field;
}

std::int16_t parse_index_displacement(std::int16_t& displacement) {
    skip_blanks();
    char c = *state.source_cursor;
    // (IX) is taken as (IX+0). This path steps past the ')', while the signed path below leaves
    // the cursor on it.
    if (c == ')') {
        displacement = 0;
        ++state.source_cursor;
        skip_blanks();
        return 0;
    }
    // Nothing is reported here for a missing sign; the caller's own error covers it.
    if (c != '+' && c != '-') return -1;
    const bool negative = c == '-';
    ++state.source_cursor;
    skip_blanks();
    // One term only: a number or a name, without operators.
    std::uint16_t value = 0;
    c = *state.source_cursor;
    if (is_digit(c) || c == '#' || c == '%' || c == '"') {
        if (parse_primary(value) != PrimaryStatus::OK) value = 0;
    } else {
        if (resolve_reference(value) != LookupStatus::OK) value = 0;
    }
    // Negation wraps in 16 bits: 5 becomes 0xFFFB, read back as -5. Checking the range after the
    // sign is applied lets -128 through but rejects +128.
    if (negative) value = static_cast<std::uint16_t>(0u - value);
    const std::int16_t signed_value = static_cast<std::int16_t>(value);
    if (signed_value < -128 || signed_value > 127) {
        report_error(ERROR_INDEX_RANGE);
        return -1;
    }
    skip_blanks();
    if (*state.source_cursor != ')') {
        report_error(ERROR_NO_CLOSING_BRACKET);
        return -1;
    }
    displacement = signed_value;
    return 0;
}

std::int16_t reach_second_operand() {
    if (skip_to_next_operand() == 0) return 0;
    report_error(ERROR_NO_SEPARATOR);
    return -1;
}

std::int16_t close_register_bracket() {
    state.source_cursor += 2;
    skip_blanks();
    if (*state.source_cursor == ')') return 0;
    report_error(ERROR_NO_CLOSING_BRACKET);
    return -1;
}

void encode_memory_operand(std::uint8_t lead, std::uint8_t memory_opcode) {
    ++state.source_cursor;
    skip_blanks();
    const char* p = state.source_cursor;
    const char r = to_upper(p[0]);
    if (r == 'H') {
        if (to_upper(p[1]) != 'L') {
            report_error(ERROR_BAD_OPERAND);
            return;
        }
        if (lead != NO_PREFIX) emit_byte(lead);
        emit_byte(memory_opcode);
        close_register_bracket();
        return;
    }
    if (r == 'I') {
        const std::uint8_t prefix = index_prefix(p);
        if (prefix == NO_PREFIX) {
            report_error(ERROR_BAD_OPERAND);
            return;
        }
        // ADD A,(IX+5) gives DD 86 05, while RLC (IX+5) gives DD CB 05 06.
        emit_byte(prefix);
        // Behind a lead byte the displacement comes before the opcode.
        emit_byte(lead != NO_PREFIX ? lead : memory_opcode);
        state.source_cursor += 2;
        std::int16_t displacement = 0;
        if (parse_index_displacement(displacement) != 0) {
            report_error(ERROR_BAD_INDEX_ADDRESSING);
            return;
        }
        emit_byte(static_cast<std::uint8_t>(displacement));
        if (lead != NO_PREFIX) emit_byte(memory_opcode);
        return;
    }
    report_operand_error();
}

void encode_r8_operand(std::uint8_t base) {
    // INC and DEC take the register in bits 3 to 5, the others in bits 0 to 2.
    const bool inc_dec = base < INC_DEC_BASE_END;
    // INC (HL) is 0x04 + 0x30 = 0x34; ADD A,(HL) is 0x80 + 6 = 0x86.
    const std::uint8_t offset = inc_dec ? MEMORY_CODE << 3 : MEMORY_CODE;
    // A leading bracket always selects memory, so an immediate expression cannot start with one.
    if (*state.source_cursor == '(') return encode_memory_operand(NO_PREFIX, static_cast<std::uint8_t>(base + offset));
    const std::uint8_t code = lone_register_code(state.source_cursor);
    if (code != NO_REGISTER) {
        emit_byte(static_cast<std::uint8_t>(base + (inc_dec ? code << 3 : code)));
        if (state.displacement_pending) emit_byte(static_cast<std::uint8_t>(state.index_displacement));
        ++state.source_cursor;
        return;
    }
    if (inc_dec) {
        report_operand_error();
        return;
    }
    std::uint16_t value = 0;
    if (evaluate_operand(value) != 0) return;
    // Read as signed, 0xFFFF is -1 and encodes as 0xFF, so both -128 and 255 fit in the byte; 256
    // is refused.
    const std::int16_t signed_value = static_cast<std::int16_t>(value);
    if (signed_value > 255 || signed_value < -128) {
        report_error(ERROR_BYTE_EXPECTED);
        return;
    }
    emit_byte(static_cast<std::uint8_t>(base ^ IMMEDIATE_FORM_BITS));
    // A pending displacement must sit between opcode and immediate: base 0x70 flips to 0x36,
    // giving 36 d n behind the index prefix, as in LD (IX+d),n.
    if (state.displacement_pending) emit_byte(static_cast<std::uint8_t>(state.index_displacement));
    emit_byte(static_cast<std::uint8_t>(value));
}

}  // namespace orbasm
