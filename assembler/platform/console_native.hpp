// The operating system's side of the console: what the standard streams are,
// the raw writes to them, and the key wait. console.cpp builds the program's
// console on top of it; console_posix.cpp and console_windows.cpp each give
// one host's side.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orbasm::platform::native {

struct ConsoleStreams {
    bool out_terminal = false;  // standard output is a terminal or console window
    bool out_utf8 = false;      // ... that shows UTF-8 (own texts are transcoded for it)
    bool err_utf8 = false;      // the same for standard error
    // Standard output shows bytes from sources as CP866 (a Windows console
    // window, as on the original host): they are transcoded like own texts.
    bool source_cp866 = false;
};

// Probes the standard streams once; on Windows it also puts them in binary
// mode, so that the C runtime adds no CR before a line feed.
ConsoleStreams probe_console();

void write_out(const char* data, std::size_t n);
// Pushes what write_out took to the device.
void flush_out();
void write_err(const char* data, std::size_t n);

bool stdin_is_terminal();
// One key from the terminal without echo.
void read_key_without_echo();

std::vector<std::string> command_line(int argc, char** argv);

}  // namespace orbasm::platform::native
