// Load instructions: every form of LD.
#pragma once

#include <cstdint>

namespace orbasm {

void handle_ld();

}  // namespace orbasm
