// The TIME directive: 20 bytes of local date and time, "Mar 05 09:07:03 2024".
#pragma once

#include <cstdint>

#include "platform/clock.hpp"

namespace orbasm {

inline constexpr int TIME_STAMP_LENGTH = 20;

// The stamp of a moment: month abbreviation, day, hours:minutes:seconds and
// year, each field with leading zeros, separated by blanks.
void format_time_stamp(const platform::LocalTime& time, char (&stamp)[TIME_STAMP_LENGTH]);

void handle_time();

}  // namespace orbasm
