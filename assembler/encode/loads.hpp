// Load instructions: every form of LD.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_ld();

}  // namespace orbasm
