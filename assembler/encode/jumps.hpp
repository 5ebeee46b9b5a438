// Jumps, calls, returns and restarts: JP, CALL, RET, JR, DJNZ, RST.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_jp();
std::int16_t handle_call();
std::int16_t handle_ret();
std::int16_t handle_jr();
std::int16_t handle_djnz();
std::int16_t handle_rst();

}  // namespace orbasm
