// The TIME directive, end to end: 20 bytes of local date and time in the
// layout "Mmm DD HH:MM:SS YYYY", taken while the program is assembled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "harness.hpp"

namespace {

const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads a stamp of the layout "Mmm DD HH:MM:SS YYYY" into parts; false when
// the bytes do not have that layout or a field is out of its range.
bool parse_stamp(const std::string& stamp, std::tm& parts) {
    if (stamp.size() != 20) return false;
    const char* layout = "Mmm 00 00:00:00 0000";
    for (int i = 3; i < 20; ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (layout[i] == '0' ? !digit : stamp[i] != layout[i]) return false;
    }
    const auto number = [&](int at, int digits) { return std::stoi(stamp.substr(at, digits)); };
    parts = std::tm{};
    parts.tm_mon = -1;
    for (int i = 0; i < 12; ++i)
        if (stamp.compare(0, 3, MONTHS[i]) == 0) parts.tm_mon = i;
    parts.tm_mday = number(4, 2);
    parts.tm_hour = number(7, 2);
    parts.tm_min = number(10, 2);
    parts.tm_sec = number(13, 2);
    parts.tm_year = number(16, 4) - 1900;
    parts.tm_isdst = -1;
    return parts.tm_mon >= 0 && parts.tm_mday >= 1 && parts.tm_mday <= 31 && parts.tm_hour <= 23 &&
           parts.tm_min <= 59 && parts.tm_sec <= 59;
}

TEST(Time, StampsTheLocalTime) {
    const std::time_t before = std::time(nullptr);
    auto r = e2e::assemble({"\tTIME", "AFTER\tDEFW AFTER"});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string& bin = r.file("test.bin");
    ASSERT_EQ(bin.size(), 22u);
    EXPECT_EQ(e2e::hex(bin.substr(20)), "14 00");  // the label after TIME is 20 bytes on

    const std::string stamp = bin.substr(0, 20);
    std::tm parts{};
    ASSERT_TRUE(parse_stamp(stamp, parts)) << stamp;
    // Read back as local time, the stamp lies within the run.
    const std::time_t stamped = std::mktime(&parts);
    EXPECT_GE(stamped, before - 1) << stamp;
    EXPECT_LE(stamped, after + 1) << stamp;
}

TEST(Time, IgnoresTheTextAfterIt) {
    auto r = e2e::assemble({"\tTIME now, 5 ; stamp", "\ttime"});
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string& bin = r.file("test.bin");
    ASSERT_EQ(bin.size(), 40u);
    std::tm parts{};
    EXPECT_TRUE(parse_stamp(bin.substr(0, 20), parts)) << bin;
    EXPECT_TRUE(parse_stamp(bin.substr(20), parts)) << bin;
}

}  // namespace
