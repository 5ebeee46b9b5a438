// The TIME directive, end to end: 20 bytes of local date and time in the
// layout "Mmm DD HH:MM:SS YYYY", taken while the program is assembled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "harness.hpp"

namespace {

const std::regex STAMP(R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (0[1-9]|[12]\d|3[01]) )"
                       R"(([01]\d|2[0-3]):([0-5]\d):([0-5]\d) (\d{4}))");

TEST(Time, StampsTheLocalTime) {
    const std::time_t before = std::time(nullptr);
    auto r = e2e::assemble({"\tTIME", "AFTER\tDEFW AFTER"});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string& bin = r.file("test.bin");
    ASSERT_EQ(bin.size(), 22u);
    EXPECT_EQ(e2e::hex(bin.substr(20)), "14 00");  // the label after TIME is 20 bytes on

    const std::string stamp = bin.substr(0, 20);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(stamp, m, STAMP)) << stamp;
    // Read back as local time, the stamp lies within the run.
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    for (int i = 0; i < 12; ++i)
        if (m[1] == MONTHS[i]) parts.tm_mon = i;
    parts.tm_mday = std::stoi(m[2]);
    parts.tm_hour = std::stoi(m[3]);
    parts.tm_min = std::stoi(m[4]);
    parts.tm_sec = std::stoi(m[5]);
    parts.tm_year = std::stoi(m[6]) - 1900;
    parts.tm_isdst = -1;
    const std::time_t stamped = std::mktime(&parts);
    EXPECT_GE(stamped, before - 1) << stamp;
    EXPECT_LE(stamped, after + 1) << stamp;
}

TEST(Time, IgnoresTheTextAfterIt) {
    auto r = e2e::assemble({"\tTIME now, 5 ; stamp", "\ttime"});
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string& bin = r.file("test.bin");
    ASSERT_EQ(bin.size(), 40u);
    EXPECT_TRUE(std::regex_match(bin.substr(0, 20), STAMP)) << bin;
    EXPECT_TRUE(std::regex_match(bin.substr(20), STAMP)) << bin;
}

}  // namespace
