// Control lines: a '*' in column 1 and a command letter that chooses the
// object format, switches the listing, selects a page, marks global labels,
// includes source and binary files, prints a message or pauses.
#pragma once

#include <cstdint>

namespace orbasm {

inline constexpr std::int16_t CONTROL_DONE = 0;
inline constexpr std::int16_t CONTROL_INVALID = 1;  // the caller reports error 40
inline constexpr std::int16_t CONTROL_MOVED = 2;    // the cursor is at the start of another text

// The control line at the cursor (on its '*').
std::int16_t process_control_line();

}  // namespace orbasm
