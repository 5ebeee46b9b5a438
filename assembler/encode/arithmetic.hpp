// Arithmetic and logic: ADD, ADC, SUB, SBC, AND, XOR, OR, CP, INC, DEC.
#pragma once

#include <cstdint>

namespace orbasm {

void handle_add();
void handle_alu();
void handle_adc_sbc();
void handle_inc_dec();

}  // namespace orbasm
