// The instructions without operands: one opcode byte, or ED and one byte.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_implied();
std::int16_t handle_ed_implied();

}  // namespace orbasm
