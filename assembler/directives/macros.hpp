// Macros: MAC ... ENDM definitions and macro calls.
#pragma once

#include <cstdint>

namespace orbasm {

void handle_mac();
void handle_endm();

// A statement word that is no mnemonic, tried as a macro call: true when the
// cursor now points into the macro body; false when no expansion began, and
// the caller reports error 19 (see expand_macro_call in macros.cpp for the
// errors that come before it).
[[nodiscard]] bool expand_macro_call();

}  // namespace orbasm
