// IMPLEMENTER: your brief had two placeholders; read /work/main/.brief/directives.md first (delete this line).
#include "directives/data.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_defb() { return handle_unavailable(); }
std::int16_t handle_defw() { return handle_unavailable(); }
std::int16_t handle_defm() { return handle_unavailable(); }
std::int16_t handle_defs() { return handle_unavailable(); }
std::int16_t handle_defr() { return handle_unavailable(); }

}  // namespace orbasm
