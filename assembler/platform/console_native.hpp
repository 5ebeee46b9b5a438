// The operating system's side of the console: what the standard streams are,
// the raw writes to them, and the key wait. console.cpp builds the program's
// console on top of it; console_posix.cpp and console_windows.cpp each give
// one host's side.
#pragma once

#include <cstddef>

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
// The wait after a run with errors. On Windows: one key without echo from
// the console, when standard input is one, so that a console window that
// closes with the program stays until its reports are read. On POSIX it does
// nothing: a terminal outlives the program, and a wait there would only
// block builds and scripts.
void wait_for_key_after_errors();

}  // namespace orbasm::platform::native
