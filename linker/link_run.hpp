// One run of the linker: checks the map files named on the command line and packs
// them, whole and in order, behind a library header into the library file.
#pragma once

#include <span>
#include <string>

#include "messages.hpp"

namespace vexbind {

inline constexpr int EXIT_LINKED = 0;  // every map was appended to the library
inline constexpr int EXIT_FAILED = 1;  // usage shown, or the link failed and left no library

// Runs the linker on its arguments (the library path, then the map paths; the
// program name is not included). The console text goes to console; returns the
// exit status. After any failure the library file, once created, is deleted.
int run_link(std::span<const std::string> arguments, Console& console);

}  // namespace vexbind
