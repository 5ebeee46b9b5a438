#include "encode/jumps.hpp"

#include "encode/operand_forms.hpp"
#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"

namespace orbasm {
namespace {

// The row of each word gives the opcodes: the base opcode of the plain form
// and the second opcode of the conditional form (plus the condition field);
// RST adds the restart address to its base.
inline constexpr std::uint8_t OPCODE_JP_INDIRECT = 0xE9;
// JR takes only the first four conditions: NZ, Z, NC and C.
inline constexpr std::uint8_t LAST_JR_CONDITION = 0x18;

// JP nn, JP cc,nn, CALL nn and CALL cc,nn: the opcode, then the address.
void absolute_transfer() {
    skip_blanks();
    const std::uint8_t condition = parse_condition();
    if (condition == NO_CONDITION) {
        emit_byte(state.opcodes.base);
    } else {
        if (reach_second_operand() != 0) return;
        emit_byte(static_cast<std::uint8_t>(state.opcodes.second + condition));
    }
    std::uint16_t address = 0;
    if (evaluate_operand(address) != 0) return;
    emit_word(address);
    // A comma after a lone operand: the word before it was meant as a
    // condition but names none.
    if (condition == NO_CONDITION && skip_to_next_operand() == 0) {
        report_error(ERROR_BAD_CONDITION);
        return;
    }
}

// The JR and DJNZ offset to the target at the cursor, measured from the
// run-time address after the two bytes; 0 when the target is not known yet.
// Returns -1 when an error has been reported and nothing is to be emitted.
std::int16_t relative_offset(std::int16_t& offset) {
    const std::uint16_t next = static_cast<std::uint16_t>(state.line_address + state.disp_offset + 2);
    // After an arithmetic error the target keeps this value: offset 0.
    std::uint16_t target = next;
    const EvalStatus status = evaluate_expression(target);
    if (status == EvalStatus::BAD) {
        report_error(ERROR_BAD_OPERAND);
        return -1;
    }
    // Modulo 65536 and read as signed: a jump across 0xFFFF goes the short way.
    offset = status == EvalStatus::UNDEFINED ? 0 : static_cast<std::int16_t>(static_cast<std::uint16_t>(target - next));
    if (offset < -128 || offset > 127) {
        report_error(ERROR_JUMP_TOO_FAR);
        return -1;
    }
    return 0;
}

}  // namespace

// handle_jp: JP nn, JP cc,nn, JP (HL), JP (IX), JP (IY) — absolute jump, "JP NZ,LOOP"
void handle_jp() {
    skip_blanks();
    if (*state.source_cursor != '(') return absolute_transfer();
    ++state.source_cursor;
    skip_blanks();
    // Anything but HL, IX and IY is error 1, or 2 when the operand is missing.
    const RegisterPair pair = register_pair(state.source_cursor);
    if (pair != PAIR_HL && pair != PAIR_IX && pair != PAIR_IY) {
        report_operand_error();
        return;
    }
    if (pair != PAIR_HL) emit_byte(index_prefix(state.source_cursor));
    emit_byte(OPCODE_JP_INDIRECT);
    // The register forms take no displacement: (IX+0) lacks its ')' here.
    close_register_bracket();
}

// handle_call: CALL nn, CALL cc,nn — subroutine call, "CALL Z,PRINT"
void handle_call() { absolute_transfer(); }

// handle_ret: RET, RET cc — return, "RET NC"
void handle_ret() {
    skip_blanks();
    if (is_end_char(*state.source_cursor)) {
        emit_byte(state.opcodes.base);
        return;
    }
    const std::uint8_t condition = parse_condition();
    if (condition == NO_CONDITION) {
        report_error(ERROR_BAD_CONDITION);
        return;
    }
    emit_byte(static_cast<std::uint8_t>(state.opcodes.second + condition));
}

// handle_jr: JR e, JR cc,e with NZ, Z, NC, C — relative jump, "JR NZ,LOOP"
void handle_jr() {
    skip_blanks();
    // PO, PE, P and M are no JR conditions: the word is read as the target.
    std::uint8_t condition = parse_condition();
    if (condition > LAST_JR_CONDITION) condition = NO_CONDITION;
    const bool conditional = condition != NO_CONDITION;
    if (conditional && reach_second_operand() != 0) return;
    std::int16_t offset = 0;
    if (relative_offset(offset) != 0) return;
    emit_byte(conditional ? static_cast<std::uint8_t>(state.opcodes.second + condition) : state.opcodes.base);
    emit_byte(static_cast<std::uint8_t>(offset));
    // "JR PO,LOOP" ends up here.
    if (!conditional && skip_to_next_operand() == 0) {
        report_error(ERROR_BAD_CONDITION);
        return;
    }
}

// handle_djnz: DJNZ e — relative decrement-and-jump, "DJNZ LOOP"
void handle_djnz() {
    skip_blanks();
    std::int16_t offset = 0;
    if (relative_offset(offset) != 0) return;
    emit_byte(state.opcodes.base);
    emit_byte(static_cast<std::uint8_t>(offset));
}

// handle_rst: RST p with p one of 0, 8, ... #38 as a constant — restart, "RST #38"
void handle_rst() {
    skip_blanks();
    // A constant only, read in both passes: no labels, no operators.
    std::uint16_t address = 0;
    if (parse_primary(address) != PrimaryStatus::OK) {
        report_operand_error();
        return;
    }
    skip_blanks();
    if (!is_end_char(*state.source_cursor) || address > 0x38 || address % 8 != 0) {
        report_error(ERROR_BAD_OPERAND);
        return;
    }
    emit_byte(static_cast<std::uint8_t>(state.opcodes.base + address));
}

}  // namespace orbasm
