#include "encode/implied.hpp"

#include "encode/operand_forms.hpp"
#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {
namespace {

// After an operand-less instruction only blanks and a comment may follow.
void check_no_operands() {
    if (*state.source_cursor == '\r') return;
    skip_blanks();
    if (is_end_char(*state.source_cursor)) return;
    report_error(ERROR_NO_OPERANDS_ALLOWED);
}

}  // namespace

// handle_implied: the one-byte instructions without operands, "HALT"
void handle_implied() {
    emit_byte(state.opcodes.base);
    return check_no_operands();
}

// handle_ed_implied: the ED-prefixed instructions without operands, "LDIR"
void handle_ed_implied() {
    emit_byte(PREFIX_ED);
    emit_byte(state.opcodes.base);
    return check_no_operands();
}

}  // namespace orbasm
