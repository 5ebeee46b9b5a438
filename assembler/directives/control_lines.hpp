// Control lines: a '*' in column 1 and a command letter that chooses the
// object format, switches the listing, selects a page, marks global labels,
// includes source and binary files, prints a message or pauses.
#pragma once

#include <cstdint>

namespace orbasm {

inline constexpr std::int16_t CONTROL_DONE = 0;
inline constexpr std::int16_t CONTROL_INVALID = 1;  // the caller reports error 40
inline constexpr std::int16_t CONTROL_MOVED = 2;    // the cursor is at the start of another text

// One command: the byte after the '*' and the handler that obeys the line,
// called with the cursor on that byte.
struct ControlLineEntry {
    char command;
    std::int16_t (*routine)();
};

inline constexpr int CONTROL_LINE_COUNT = 15;
// Defined with exactly CONTROL_LINE_COUNT rows; the definition checks the count.
extern const ControlLineEntry ControlLineTable[];

// The control line at the cursor (on its '*').
std::int16_t process_control_line();

}  // namespace orbasm
