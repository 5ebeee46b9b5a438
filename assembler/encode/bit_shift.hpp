// Bit, rotate and shift instructions with the CB prefix: RLC ... SRL, SLI, BIT, RES, SET.
#pragma once

#include <cstdint>

namespace orbasm {

// The operand of a CB instruction at the cursor, with the final opcode op:
// r gives CB op+r, (HL) gives CB op+6, (IX+d) and (IY+d) give DD/FD CB d op+6.
void encode_cb_operand(std::uint8_t op);

void handle_shift();
void handle_bit();

}  // namespace orbasm
