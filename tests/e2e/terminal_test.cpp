// On a terminal with a UTF-8 locale the program's own texts are shown in
// UTF-8 while source bytes pass through unchanged, but for the control bytes
// that would drive the terminal; a run with errors ends at once, with no key
// wait, even with standard input on the terminal.
#include <gtest/gtest.h>

#ifdef TESTS_ON_WINDOWS

TEST(Terminal, SkippedOnWindows) {
    GTEST_SKIP() << "skipped on the Windows build (under wine): the terminal tests need a POSIX pseudo-terminal";
}

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness.hpp"

namespace {

struct TerminalRun {
    bool no_terminal = false;  // this machine gives no pseudo-terminal
    int status = -1;
    std::string screen;
    bool hung = false;  // still running after 20 s of silence: it was killed
};

// Runs orbasm on test.a80 with standard input and output on a new terminal,
// on which no key is ever typed, and reads the screen until it ends.
TerminalRun run_on_terminal(const std::string& source_bytes) {
    // One directory per test: ctest runs the tests in parallel.
    const std::string dir =
        std::string(E2E_WORK_DIR) + "/Terminal." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/test.a80", std::ios::binary) << source_bytes;

    TerminalRun result;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        result.no_terminal = true;
        return result;
    }
    const std::string slave_name = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int slave = open(slave_name.c_str(), O_RDWR);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(ORBASM_PATH, ORBASM_PATH, "test.a80", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The screen ends (a read fails) when the program has ended and closed
    // the terminal; a program that waits for a key stays silent instead.
    for (;;) {
        pollfd fd = {master, POLLIN, 0};
        const int ready = poll(&fd, 1, 20000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            result.hung = true;
            kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = ready > 0 ? read(master, buffer, sizeof buffer) : -1;
        if (n <= 0) break;
        result.screen.append(buffer, static_cast<std::size_t>(n));
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(master);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return result;
}

TEST(Terminal, RunWithErrorsEndsWithoutAKey) {
    // A comment with the CP866 bytes of "Ж" (0x86) stays a raw byte in the echo.
    auto r = run_on_terminal("\tNOP 1 ;\x86\r\n");
    if (r.no_terminal) GTEST_SKIP() << "no pseudo-terminal on this machine";
    // Standard input is a terminal and no key comes: the run ends by itself.
    EXPECT_FALSE(r.hung) << r.screen;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find("\tNOP ▓1 ;\x86"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Ошибка (20): Команда не должна иметь операндов"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Проход:01   Ошибок:01"), std::string::npos);
}

TEST(Terminal, CleanRunDoesNotWait) {
    auto r = run_on_terminal("\tNOP\r\n");
    if (r.no_terminal) GTEST_SKIP() << "no pseudo-terminal on this machine";
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.screen.find("Формат объектного кода: двоичный"), std::string::npos) << r.screen;
}

TEST(Terminal, ControlBytesOfTheSourceAreShownNotObeyed) {
    // ESC [2J would clear the screen, ESC ] ... BEL retitle the window, and
    // U+009B in UTF-8 is CSI; all are shown in caret notation, the tab stays,
    // and the marker stands where the scan stopped. A *H message line too.
    auto r = run_on_terminal("*H \xC2\x9B" "2J\x7F\r\n\tNOP 1\x1B[2J\x1B]0;T\x07\t;\xC2\x9B" "2J\r\n");
    if (r.no_terminal) GTEST_SKIP() << "no pseudo-terminal on this machine";
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find("M-^[2J^?"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("\tNOP ▓1^[[2J^[]0;T^G\t;M-^[2J"), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find('\x1B'), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find('\x07'), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find("\xC2\x9B"), std::string::npos) << r.screen;
}

}  // namespace

#endif
