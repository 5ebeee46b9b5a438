// Placement directives: ORG, DISP, ENDD, ENT and EQU.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_org();
std::int16_t handle_disp();
std::int16_t handle_endd();
std::int16_t handle_ent();
std::int16_t handle_equ();

}  // namespace orbasm
