// The pass loop: both passes walk the source line by line, classify each line
// by its first byte, define labels (pass 1), dispatch the statement word to
// its handler or try it as a macro call, and list every line (pass 2).
#pragma once

#include <cstdint>

namespace orbasm {

// Each returns the error count at the end of its pass.
std::uint32_t run_first_pass();
std::uint32_t run_second_pass();

}  // namespace orbasm
