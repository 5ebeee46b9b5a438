// The Windows side of the console. On a console window every text goes
// through the console's Unicode interface: the program's own CP866 texts and
// the bytes echoed from a source (CP866 too, as the original host showed
// them) arrive here as UTF-8, transcoded by console.cpp. The console's code
// pages are left alone. Redirected output is written as its exact bytes, in
// binary mode.
#include <conio.h>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

#include "host/text_windows.hpp"
#include "platform/console_native.hpp"

namespace orbasm::platform::native {
namespace {

namespace windows = host::windows;
using windows::console_of;  // the handle of a standard stream when it is a console
using windows::write_console;

HANDLE out_console = nullptr;  // the console handle when standard output is one
HANDLE err_console = nullptr;
std::string out_pending;       // the start of a UTF-8 sequence cut by a buffer boundary

}  // namespace

ConsoleStreams probe_console() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    out_console = console_of(STD_OUTPUT_HANDLE);
    err_console = console_of(STD_ERROR_HANDLE);
    ConsoleStreams streams;
    streams.out_terminal = out_console != nullptr;
    streams.out_utf8 = out_console != nullptr;
    streams.err_utf8 = err_console != nullptr;
    streams.source_cp866 = out_console != nullptr;
    return streams;
}

void write_out(const char* data, std::size_t n) {
    if (out_console == nullptr) {
        std::fwrite(data, 1, n, stdout);
        return;
    }
    out_pending.append(data, n);
    std::wstring text;
    const std::size_t used = windows::widen_into(out_pending, text, false);
    out_pending.erase(0, used);
    write_console(out_console, text);
}

void flush_out() {
    if (out_console == nullptr) {
        std::fflush(stdout);
        return;
    }
    if (!out_pending.empty()) write_console(out_console, windows::widen(out_pending));
    out_pending.clear();
}

void write_err(const char* data, std::size_t n) {
    if (err_console != nullptr) {
        write_console(err_console, windows::widen(std::string_view(data, n)));
        return;
    }
    std::fwrite(data, 1, n, stderr);
    std::fflush(stderr);
}

bool stdin_is_terminal() { return console_of(STD_INPUT_HANDLE) != nullptr; }

void wait_for_key_after_errors() {
    // Only a console on standard input is waited on; a pipe, a file or NUL
    // never are. _getch reads the console's own input without echo; a
    // function or arrow key comes as two codes, both taken.
    if (!stdin_is_terminal()) return;
    const int key = ::_getch();
    if (key == 0 || key == 0xE0) ::_getch();
}

}  // namespace orbasm::platform::native
