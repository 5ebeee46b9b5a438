// Jumps, calls, returns and restarts: JP, CALL, RET, JR, DJNZ, RST.
#pragma once

#include <cstdint>

namespace orbasm {

void handle_jp();
void handle_call();
void handle_ret();
void handle_jr();
void handle_djnz();
void handle_rst();

}  // namespace orbasm
