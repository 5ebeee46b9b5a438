// The POSIX side of the console: terminals found with isatty, and the
// locale's character set telling a UTF-8 terminal. There is no key wait.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

#include "platform/console_native.hpp"

namespace orbasm::platform::native {
namespace {

bool is_utf8_terminal(int fd) {
    if (!isatty(fd)) return false;
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

ConsoleStreams probe_console() {
    ConsoleStreams streams;
    std::setlocale(LC_CTYPE, "");
    streams.out_utf8 = is_utf8_terminal(STDOUT_FILENO);
    streams.err_utf8 = is_utf8_terminal(STDERR_FILENO);
    streams.out_terminal = isatty(STDOUT_FILENO) != 0;
    std::setlocale(LC_CTYPE, "C");  // scanners use the "C" character classes
    return streams;
}

void write_out(const char* data, std::size_t n) { std::fwrite(data, 1, n, stdout); }

void flush_out() { std::fflush(stdout); }

void write_err(const char* data, std::size_t n) {
    std::fwrite(data, 1, n, stderr);
    std::fflush(stderr);
}

bool stdin_is_terminal() { return isatty(STDIN_FILENO) != 0; }

// The shell's terminal stays open after the program: its reports can be read
// there, so the run ends at once, in a terminal, a pipe or a file alike.
void wait_for_key_after_errors() {}

}  // namespace orbasm::platform::native
