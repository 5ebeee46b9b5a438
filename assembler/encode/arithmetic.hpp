// Arithmetic and logic: ADD, ADC, SUB, SBC, AND, XOR, OR, CP, INC, DEC.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_add();
std::int16_t handle_alu();
std::int16_t handle_adc_sbc();
std::int16_t handle_inc_dec();

}  // namespace orbasm
