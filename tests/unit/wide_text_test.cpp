// The Windows build's text helpers: names as UTF-16 (UTF-8 when all of a name
// is UTF-8, else CP866), the console's stream of UTF-8 also when a sequence is
// cut between two writes, and names as Windows paths.
#include <gtest/gtest.h>

#ifdef _WIN32

#include <string>

#include "host/text_windows.hpp"

namespace {

using host::windows::wide_path;
using host::windows::widen;
using host::windows::widen_into;

TEST(WideText, NamesAsUtf16) {
    struct {
        const char* bytes;
        const wchar_t* text;
    } cases[] = {
        {"abc\t\r\n", L"abc\t\r\n"},
        {"\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB1\xD0\xB0", L"Проба"},  // UTF-8
        {"\x8F\xE0\xAE\xA1\xA0", L"Проба"},                      // CP866 (E0 AE A1 alone would be UTF-8)
        {"\xD0\x9F\xB2", L"╨Я▓"},                                // not all UTF-8: all CP866
        {"\xD0" "A", L"╨A"},                                      // a lead byte without its follower
        {"\xC0\x80", L"└А"},                                      // an overlong form is no UTF-8
        {"\xED\xA0\x80", L"эаА"},                                 // nor is a surrogate
        {"\xF0\x9F\x98\x80", L"\U0001F600"},                      // beyond the BMP: a surrogate pair
        {"\xB2", L"▓"},                                           // the error marker
    };
    for (const auto& c : cases) EXPECT_EQ(widen(c.bytes), c.text) << c.bytes;
}

TEST(WideText, ASequenceCutBetweenWritesIsKeptForTheNext) {
    std::wstring out;
    EXPECT_EQ(widen_into("x\xD0", out, false), 1u);
    EXPECT_EQ(out, L"x");
    EXPECT_EQ(widen_into("\xD0\x9F", out, false), 2u);
    EXPECT_EQ(out, L"xП");
    // At the end nothing is kept: the lone lead byte is its CP866 character.
    EXPECT_EQ(widen_into("\xE2\x96", out, true), 2u);
    EXPECT_EQ(out, L"xПтЦ");
}

TEST(WideText, NamesAsWindowsPaths) {
    EXPECT_EQ(wide_path("dir/sub\\file.a80"), L"dir\\sub\\file.a80");
    EXPECT_EQ(wide_path("C:/GAME/LEVELS.LIB"), L"C:\\GAME\\LEVELS.LIB");
    EXPECT_EQ(wide_path("NUL"), L"NUL");
    const std::string deep = std::string(300, 'a') + "/x.a80";
    const std::wstring path = wide_path(deep);
    EXPECT_EQ(path.rfind(L"\\\\?\\", 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 6), L"\\x.a80");
}

}  // namespace

#else

TEST(WideText, WindowsBuildOnly) { GTEST_SKIP() << "skipped: the UTF-16 text helpers are part of the Windows build only"; }

#endif
