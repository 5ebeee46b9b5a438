#include "encode/arithmetic.hpp"

#include "encode/operand_forms.hpp"
#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {
namespace {

// The row of each word gives the opcodes: the base opcode of the 8-bit form
// and the second opcode of the 16-bit form (plus the pair field).

// BC, DE, HL or SP: the pairs of the 16-bit arithmetic besides IX and IY.
RegisterPair plain_pair(RegisterPair pair) {
    return pair == PAIR_BC || pair == PAIR_DE || pair == PAIR_HL || pair == PAIR_SP ? pair : PAIR_NONE;
}
RegisterPair plain_pair(const char* p) { return plain_pair(register_pair(p)); }

// The end of a 16-bit form: the pair name just read must end its operand.
void check_end_after_pair(char* pair) {
    if (is_end_char(pair[2])) return;
    state.source_cursor = pair + 2;
    report_error(ERROR_BAD_OPERAND);
}

// The last byte of a 16-bit form, the row's second opcode with the field of
// the source pair read at source (PAIR_NONE: the operand error), and the end
// of the operand after the pair.
void pair_form(RegisterPair pair, char* source) {
    if (pair == PAIR_NONE) {
        report_operand_error();
        return;
    }
    emit_byte(static_cast<std::uint8_t>(state.opcodes.second + pair_field(pair)));
    return check_end_after_pair(source);
}

// ADD A,s / ADC A,s / SBC A,s with the cursor on the A: the second operand
// goes through the 8-bit encoder with the row's base.
void accumulator_form(std::uint8_t base) {
    const char next = state.source_cursor[1];
    if (next != ',' && !is_end_char(next)) {
        ++state.source_cursor;
        report_error(ERROR_BAD_OPERAND);
        return;
    }
    if (reach_second_operand() != 0) return;
    return encode_r8_operand(base);
}

}  // namespace

// handle_alu: SUB s, AND s, XOR s, OR s, CP s — 8-bit operation with A, "AND (IX+3)"
void handle_alu() {
    skip_blanks();
    return encode_r8_operand(state.opcodes.base);
}

// handle_add: ADD A,s, ADD HL,ss, ADD IX,ss, ADD IY,ss — addition, "ADD IX,DE"
void handle_add() {
    skip_blanks();
    char* destination = state.source_cursor;
    if (to_upper(destination[0]) == 'A') return accumulator_form(state.opcodes.base);
    // HL, or IX / IY written in its place behind their prefix; what follows
    // the two letters before the comma is not examined.
    const RegisterPair destination_pair = register_pair(destination);
    const std::uint8_t prefix = index_prefix(destination_pair);
    if (prefix != NO_PREFIX) {
        emit_byte(prefix);
    } else if (destination_pair != PAIR_HL) {
        report_operand_error();
        return;
    }
    if (reach_second_operand() != 0) return;
    // BC, DE and SP go with every destination; HL, IX and IY only with themselves.
    char* source = state.source_cursor;
    const RegisterPair source_pair = register_pair(source);
    const std::uint8_t source_prefix = index_prefix(source_pair);
    RegisterPair pair = source_prefix != NO_PREFIX ? PAIR_HL : plain_pair(source_pair);
    if (pair == PAIR_HL && source_prefix != prefix) pair = PAIR_NONE;
    return pair_form(pair, source);
}

// handle_adc_sbc: ADC A,s, ADC HL,ss, SBC A,s, SBC HL,ss — with carry, "SBC HL,DE"
void handle_adc_sbc() {
    skip_blanks();
    char* destination = state.source_cursor;
    if (to_upper(destination[0]) == 'A') return accumulator_form(state.opcodes.base);
    if (plain_pair(destination) != PAIR_HL) {
        report_operand_error();
        return;
    }
    if (reach_second_operand() != 0) return;
    emit_byte(PREFIX_ED);
    char* source = state.source_cursor;
    return pair_form(plain_pair(source), source);
}

// handle_inc_dec: INC s, INC ss, DEC s, DEC ss — increment or decrement, "DEC (IY-1)"
void handle_inc_dec() {
    skip_blanks();
    const std::uint8_t base = state.opcodes.base;
    char* operand = state.source_cursor;
    // A pair by its first two letters; H or (HL) alone is an 8-bit operand.
    const RegisterPair operand_pair = register_pair(operand);
    const std::uint8_t prefix = index_prefix(operand_pair);
    const RegisterPair pair = prefix != NO_PREFIX ? PAIR_HL : plain_pair(operand_pair);
    if (pair == PAIR_NONE) return encode_r8_operand(base);
    if (prefix != NO_PREFIX) emit_byte(prefix);
    if (!is_end_char(operand[2])) {
        state.source_cursor = operand + 2;
        report_error(ERROR_MISSING_OPERAND);
        return;
    }
    emit_byte(static_cast<std::uint8_t>(state.opcodes.second + pair_field(pair)));
}

}  // namespace orbasm
