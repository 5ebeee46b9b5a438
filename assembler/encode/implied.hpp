// The instructions without operands: one opcode byte, or ED and one byte.
#pragma once

#include <cstdint>

namespace orbasm {

void handle_implied();
void handle_ed_implied();

}  // namespace orbasm
