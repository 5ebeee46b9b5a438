// The error channel: counting, the echo bounds, the digit of message 37 and
// the choice between errors 1 and 2.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.hpp"
#include "scan/diagnostics.hpp"
#include "scan/messages.hpp"
#include "platform/console.hpp"

namespace {

using namespace orbasm;

// What went to standard output since CaptureStdout.
std::string captured() {
    platform::console_flush();
    return testing::internal::GetCapturedStdout();
}

TEST(Diagnostics, EchoNeverLeavesTheText) {
    unit::start_text("\tNOP 1");
    // A cursor that points outside every loaded text echoes the line only.
    const SourceText elsewhere = SourceText::of("outside");
    state.source_cursor = elsewhere.begin();
    testing::internal::CaptureStdout();
    report_error(ERROR_BAD_OPERAND);
    const std::string out = captured();
    EXPECT_EQ(out.substr(0, 7), "\xB2\tNOP 1");
    EXPECT_EQ(out.find("outside"), std::string::npos);
    EXPECT_EQ(state.error_count, 1);
}

TEST(Diagnostics, EchoPastTheLineEndsAtTheText) {
    unit::start_text("\tNOP");
    // A cursor beyond the line's CR echoes the bytes in between, within the text.
    state.source_cursor = state.sources.texts[0].end();
    testing::internal::CaptureStdout();
    report_error(ERROR_BAD_OPERAND);
    const std::string out = captured();
    EXPECT_EQ(out.substr(0, 7), "\tNOP\r\n\xB2");
}

TEST(Diagnostics, MessageThirtySevenShowsTheParameterDigit) {
    set_missing_parameter_digit('7');
    EXPECT_EQ(std::string(error_message(ERROR_PARAM_NOT_GIVEN)).substr(0, 2), "=7");
    set_missing_parameter_digit('2');
    EXPECT_EQ(std::string(error_message(ERROR_PARAM_NOT_GIVEN)).substr(0, 2), "=2");
    // The unused codes keep their places.
    EXPECT_STREQ(error_message(ERROR_OUT_OF_MEMORY), ErrorMessageTable[7].c_str());
    EXPECT_STREQ(error_message(0), "");
}

TEST(Diagnostics, OperandErrorByTheCharacterAtTheCursor) {
    struct {
        const char* text;
        int error_count_of_two;  // 1 when error 2 is expected
    } cases[] = {{";x", 1}, {" x", 1}, {"", 1}, {")", 0}, {"A", 0}};
    for (const auto& c : cases) {
        unit::start_text(c.text);
        testing::internal::CaptureStdout();
        report_operand_error();
        const std::string out = captured();
        const bool missing = out.find("(2): ") != std::string::npos;
        EXPECT_EQ(missing, c.error_count_of_two == 1) << c.text;
        EXPECT_EQ(out.find("(1): ") != std::string::npos, c.error_count_of_two == 0) << c.text;
    }
}

TEST(Diagnostics, FatalErrorEndsTheRunWithStatusOne) {
    unit::start_text("\tNOP");
    testing::internal::CaptureStdout();
    try {
        fatal_error(ERROR_ADDRESS_OVERFLOW);
        FAIL() << "fatal_error returned";
    } catch (const RunEnd& end) {
        EXPECT_EQ(end.status, 1);
    }
    captured();
}

}  // namespace
