// Stack, exchange, interrupt mode and port I/O: PUSH, POP, EX, IM, IN, OUT.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_push_pop();
std::int16_t handle_ex();
std::int16_t handle_im();
std::int16_t handle_in();
std::int16_t handle_out();

}  // namespace orbasm
