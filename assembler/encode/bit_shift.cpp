#include "encode/bit_shift.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_shift() { return handle_unavailable(); }
std::int16_t handle_bit() { return handle_unavailable(); }

}  // namespace orbasm
