// Placement directives: ORG, DISP, ENDD, ENT and EQU.
#pragma once

#include <cstdint>

namespace orbasm {

void handle_org();
void handle_disp();
void handle_endd();
void handle_ent();
void handle_equ();

}  // namespace orbasm
