// The Windows side of the command line and standard output: the arguments
// from the UTF-16 command line, and a console window written through its
// Unicode interface.
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/console.hpp"
#include "host/text_windows.hpp"

namespace host {

std::vector<std::string> command_line(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(windows::narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void write_standard_output(std::string_view text) {
    if (void* console = windows::console_of(STD_OUTPUT_HANDLE)) {
        std::wstring wide;
        windows::widen_into(text, wide, true);
        windows::write_console(console, wide);
        return;
    }
    // Redirected: the exact bytes, without the C runtime's CR before each line feed.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace host
