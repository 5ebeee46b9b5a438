// Macros: MAC ... ENDM definitions and macro calls.
#pragma once

#include <cstdint>

namespace orbasm {

std::int16_t handle_mac();
std::int16_t handle_endm();

// A statement word that is no mnemonic, tried as a macro call: 0 when the
// cursor now points into the macro body, nonzero otherwise.
std::int16_t expand_macro_call();

}  // namespace orbasm
