#include "encode/implied.hpp"

#include "encode/operand_forms.hpp"
#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {
namespace {

// After an operand-less instruction only blanks and a comment may follow.
std::int16_t check_no_operands() {
    if (*state.source_cursor == '\r') return 0;
    skip_blanks();
    if (is_end_char(*state.source_cursor)) return 0;
    report_error(ERROR_NO_OPERANDS_ALLOWED);
    return -1;
}

}  // namespace

// handle_implied: the one-byte instructions without operands, "HALT"
std::int16_t handle_implied() {
    emit_byte(state.opcodes.base);
    return check_no_operands();
}

// handle_ed_implied: the ED-prefixed instructions without operands, "LDIR"
std::int16_t handle_ed_implied() {
    emit_byte(PREFIX_ED);
    emit_byte(state.opcodes.base);
    return check_no_operands();
}

}  // namespace orbasm
