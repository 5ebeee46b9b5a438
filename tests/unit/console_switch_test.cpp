// The console switches of an embedding (the fuzzing harness): with input off
// nothing reads standard input, even when it holds data; with output off
// nothing reaches standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef TESTS_ON_WINDOWS
TEST(ConsoleSwitches, InputOffReadsNothing) {
    GTEST_SKIP() << "skipped on the Windows build (under wine): the test swaps descriptors with POSIX pipes, "
                    "and the switches are host-independent code";
}
#else
#include <unistd.h>

#include "platform/console.hpp"

namespace {

using namespace orbasm::platform;

// Replaces file descriptor fd with one end of a fresh pipe for the life of the object.
class PipedDescriptor {
public:
    explicit PipedDescriptor(int fd) : fd_(fd), saved_(dup(fd)) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        read_end_ = ends[0];
        write_end_ = ends[1];
        dup2(fd == STDIN_FILENO ? read_end_ : write_end_, fd);
    }
    ~PipedDescriptor() {
        dup2(saved_, fd_);
        close(saved_);
        close(read_end_);
        close(write_end_);
    }
    int read_end() const { return read_end_; }
    int write_end() const { return write_end_; }

private:
    int fd_, saved_, read_end_ = -1, write_end_ = -1;
};

TEST(ConsoleSwitches, InputOffReadsNothing) {
    PipedDescriptor input(STDIN_FILENO);
    ASSERT_EQ(write(input.write_end(), "name\n", 5), 5);
    set_console_input(false);
    std::string line = "old";
    EXPECT_FALSE(read_input_line(line));
    EXPECT_TRUE(line.empty());
    wait_for_character();
    wait_for_key_after_errors();
    set_console_input(true);
    // The bytes are still there for a reader with input on.
    EXPECT_TRUE(read_input_line(line));
    EXPECT_EQ(line, "name");
    std::clearerr(stdin);
}

TEST(ConsoleSwitches, OutputOffWritesNothing) {
    std::fflush(stdout);
    PipedDescriptor output(STDOUT_FILENO);
    set_console_output(false);
    console_text("dropped");
    console_raw("x");
    console_format("%d", 5);
    console_flush();
    set_console_output(true);
    console_raw("kept");
    console_flush();
    char got[16] = {};
    EXPECT_EQ(read(output.read_end(), got, sizeof got), 4);
    EXPECT_EQ(std::string(got), "kept");
}

}  // namespace
#endif
