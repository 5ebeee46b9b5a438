// Control lines: a '*' in column 1 and a command letter that chooses the
// object format, switches the listing, selects a page, marks global labels,
// includes source and binary files, prints a message or pauses.
#pragma once

#include <cstdint>

namespace orbasm {

// What a control line's handler leaves for the line loop.
enum class ControlStatus : std::uint8_t {
    DONE,     // obeyed; the line ends as any other
    INVALID,  // malformed: the caller reports error 40
    MOVED,    // the cursor is at the start of another text
};

// One command: the byte after the '*' and the handler that obeys the line,
// called with the cursor on that byte.
struct ControlLineEntry {
    char command;
    ControlStatus (*routine)();
};

inline constexpr int CONTROL_LINE_COUNT = 15;
// Defined with exactly CONTROL_LINE_COUNT rows; the definition checks the count.
extern const ControlLineEntry ControlLineTable[];

// The control line at the cursor (on its '*').
[[nodiscard]] ControlStatus process_control_line();

// The control line at the cursor as the line loops obey it: a malformed one
// is reported (error 40). True when the cursor has moved to the start of
// another text, whose first line the loop starts at once; false when the
// line ends as any other.
[[nodiscard]] bool obey_control_line();

}  // namespace orbasm
