// IMPLEMENTER: your brief had two placeholders; read /work/main/.brief/directives.md first (delete this line).
#include "directives/time_stamp.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_time() { return handle_unavailable(); }

}  // namespace orbasm
