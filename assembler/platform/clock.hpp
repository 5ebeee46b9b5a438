// The system clock in local time, for the TIME directive.
#pragma once

namespace orbasm::platform {

struct LocalTime {
    int year;    // four digits
    int month;   // 0 to 11
    int day;     // 1 to 31
    int hour;    // 0 to 23
    int minute;
    int second;
};

LocalTime local_time_now();

}  // namespace orbasm::platform
