// The TIME directive: 20 bytes of local date and time.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_time();

}  // namespace orbasm
