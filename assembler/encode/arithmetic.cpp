#include "encode/arithmetic.hpp"

#include "encode/mnemonic_table.hpp"

namespace orbasm {

std::int16_t handle_add() { return handle_unavailable(); }
std::int16_t handle_alu() { return handle_unavailable(); }
std::int16_t handle_adc_sbc() { return handle_unavailable(); }
std::int16_t handle_inc_dec() { return handle_unavailable(); }

}  // namespace orbasm
