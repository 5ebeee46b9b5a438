// Bit, rotate and shift instructions with the CB prefix: RLC ... SRL, SLI, BIT, RES, SET.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_shift();
std::int16_t handle_bit();

}  // namespace orbasm
