#include "encode/stack_io.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_push_pop() { return handle_unavailable(); }
std::int16_t handle_ex() { return handle_unavailable(); }
std::int16_t handle_im() { return handle_unavailable(); }
std::int16_t handle_in() { return handle_unavailable(); }
std::int16_t handle_out() { return handle_unavailable(); }

}  // namespace orbasm
