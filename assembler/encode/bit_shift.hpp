// Bit, rotate and shift instructions with the CB prefix: RLC ... SRL, SLI, BIT, RES, SET.
#pragma once

#include <cstdint>

namespace orbasm {

// The operand of a CB instruction at the cursor, with the final opcode op:
// r gives CB op+r, (HL) gives CB op+6, (IX+d) and (IY+d) give DD/FD CB d op+6.
std::int16_t encode_cb_operand(std::uint8_t op);

std::int16_t handle_shift();
std::int16_t handle_bit();

}  // namespace orbasm
