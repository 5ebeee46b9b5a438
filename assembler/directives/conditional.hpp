// Conditional assembly: IF, ELSE, ENDIF.
#pragma once

#include <cstdint>

namespace orbasm {

void handle_if();
void handle_else();
void handle_endif();

}  // namespace orbasm
