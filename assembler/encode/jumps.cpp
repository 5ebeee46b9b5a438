#include "encode/jumps.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_jp() { return handle_unavailable(); }
std::int16_t handle_call() { return handle_unavailable(); }
std::int16_t handle_ret() { return handle_unavailable(); }
std::int16_t handle_jr() { return handle_unavailable(); }
std::int16_t handle_djnz() { return handle_unavailable(); }
std::int16_t handle_rst() { return handle_unavailable(); }

}  // namespace orbasm
