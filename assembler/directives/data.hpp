// Data directives: DEFB, DEFW, DEFM, DEFS, DEFR and the pseudo-random generator.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_defb();
std::int16_t handle_defw();
std::int16_t handle_defm();
std::int16_t handle_defs();
std::int16_t handle_defr();

}  // namespace orbasm
