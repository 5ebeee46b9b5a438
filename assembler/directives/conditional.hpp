// Conditional assembly: IF, ELSE, ENDIF.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_if();
std::int16_t handle_else();
std::int16_t handle_endif();

}  // namespace orbasm
