// Names as each host gives them: names outside ASCII on the command line and
// in include lines, absolute names (a drive letter on Windows), and paths
// longer than Windows' classic limit of 260 characters.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace {

using e2e::run;
using e2e::source;

TEST(HostPaths, NamesOutsideAsciiFromTheCommandLineAndIncludeLines) {
    // Only ASCII letters are lowercased; the Cyrillic name is kept as given.
    auto r = run({{"Проба.a80", source({"*F Части/Первая", "\tNOP"})}, {"Части/Первая.a80", source({"\tHALT"})}},
                 {"Проба.A80"});
    EXPECT_EQ(r.status, 0) << r.text() << r.err;
    EXPECT_TRUE(r.has("Проба.lst"));
    EXPECT_EQ(e2e::hex(r.file("Проба.bin")), "76 00");
    // The display name in the listing is the bytes of the name.
    EXPECT_NE(r.file("Проба.lst").find("/Первая"), std::string::npos);
}

TEST(HostPaths, AnAbsoluteNameWritesBesideTheSource) {
    // On Windows the work directory begins with its drive letter (Z: under
    // wine), and the name is given with backslashes.
    std::string absolute = std::string(E2E_WORK_DIR) + "/HostPaths.AnAbsoluteNameWritesBesideTheSource/src/Main.a80";
    if (test_support::ON_WINDOWS)
        for (char& c : absolute)
            if (c == '/') c = '\\';
    auto r = run({{"src/main.a80", source({"\tNOP"})}}, {absolute});
    EXPECT_EQ(r.status, 0) << r.text() << r.err;
    EXPECT_TRUE(r.has("src/main.lst"));
    EXPECT_EQ(e2e::hex(r.file("src/main.bin")), "00");
}

TEST(HostPaths, PathsLongerThanTwoHundredSixtyCharacters) {
    // The source, a binary it includes and the outputs, each in a directory
    // whose full path is longer than 260 characters.
    std::string deep;
    for (int i = 0; i < 5; ++i) deep += std::string(50, char('a' + i)) + "/";
    auto r = run({{deep + "prog.a80", source({"*B d.bin", "\tNOP"})}, {"d.bin", "\x76"}}, {deep + "prog"});
    EXPECT_EQ(r.status, 0) << r.text() << r.err;
    EXPECT_GT(r.dir.size() + deep.size(), 260u);
    EXPECT_TRUE(r.has(deep + "prog.lst"));
    EXPECT_EQ(e2e::hex(r.file(deep + "prog.bin")), "76 00");
}

}  // namespace

#ifdef TESTS_ON_WINDOWS

#include <windows.h>

namespace {

TEST(HostPaths, AWindowsPipeIsNoRegularFileAndIsNotWaitedOn) {
    // A pipe with a server waiting for its client: opening it succeeds at
    // once, and the file kind refuses it. (On POSIX a FIFO shows the same.)
    const wchar_t* pipe_name = L"\\\\.\\pipe\\orbasm-e2e-host-paths";
    HANDLE server = CreateNamedPipeW(pipe_name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    e2e::RunOptions options;
    options.timeout_seconds = 20;
    auto r = e2e::run_with({{"test.a80", source({"\tNOP", "*B \\\\.\\pipe\\orbasm-e2e-host-paths"})}}, options);
    CloseHandle(server);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error_codes(), (std::vector<int>{45}));
    EXPECT_NE(e2e::cp866_to_utf8(r.err).find("\\\\.\\pipe\\orbasm-e2e-host-paths: это не обычный файл\n"), std::string::npos)
        << e2e::cp866_to_utf8(r.err);
}

}  // namespace

#endif
