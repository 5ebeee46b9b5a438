// The TIME stamp's text for a given moment, in process.
#include <gtest/gtest.h>

#include <string>

#include "directives/time_stamp.hpp"

namespace {

struct StampCase {
    orbasm::platform::LocalTime time;  // year, month 0 to 11, day, hour, minute, second
    const char* stamp;
};

TEST(TimeStamp, Layout) {
    const StampCase cases[] = {
        {{2024, 2, 5, 9, 7, 3}, "Mar 05 09:07:03 2024"},
        {{1999, 11, 31, 23, 59, 59}, "Dec 31 23:59:59 1999"},
        {{2000, 0, 1, 0, 0, 0}, "Jan 01 00:00:00 2000"},
        {{2031, 5, 10, 12, 30, 45}, "Jun 10 12:30:45 2031"},
    };
    for (const auto& c : cases) {
        char stamp[orbasm::TIME_STAMP_LENGTH];
        orbasm::format_time_stamp(c.time, stamp);
        EXPECT_EQ(std::string(stamp, sizeof stamp), c.stamp);
    }
}

}  // namespace
