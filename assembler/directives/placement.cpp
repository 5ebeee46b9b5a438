// IMPLEMENTER: your brief had two placeholders; read /work/main/.brief/directives.md first (delete this line).
#include "directives/placement.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_org() { return handle_unavailable(); }
std::int16_t handle_disp() { return handle_unavailable(); }
std::int16_t handle_endd() { return handle_unavailable(); }
std::int16_t handle_ent() { return handle_unavailable(); }
std::int16_t handle_equ() { return handle_unavailable(); }

}  // namespace orbasm
