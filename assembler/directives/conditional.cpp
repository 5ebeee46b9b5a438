#include "directives/conditional.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_if() { return handle_unavailable(); }
std::int16_t handle_else() { return handle_unavailable(); }
std::int16_t handle_endif() { return handle_unavailable(); }

}  // namespace orbasm
