// Stack, exchange, interrupt mode and port I/O: PUSH, POP, EX, IM, IN, OUT.
#pragma once

#include <cstdint>

namespace orbasm {

void handle_push_pop();
void handle_ex();
void handle_im();
void handle_in();
void handle_out();

}  // namespace orbasm
