// Windows text helpers for the programs: their byte strings (UTF-8 names,
// CP866 texts, source bytes) as the UTF-16 that Windows takes, UTF-16 as
// UTF-8, names as Windows paths, Win32 error codes as errno values, and the
// console window's Unicode output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host::windows {

// Decodes a stream of UTF-8, a byte that is not part of a valid UTF-8
// sequence standing for its CP866 character. Appends to out and returns the
// number of bytes used: without final, an incomplete sequence at the end is
// left for the next call.
std::size_t widen_into(std::string_view bytes, std::wstring& out, bool final);

// A name or a text as a whole: UTF-8 when all of it is valid UTF-8 (names
// from the command line), else every byte as its CP866 character (names from
// a source in the code page of the program's texts). Russian CP866 text is
// often valid UTF-8 in parts, so the choice is made for the whole.
std::wstring widen(std::string_view bytes);

// UTF-16 (from the command line or the system) as UTF-8.
std::string narrow(const wchar_t* text);

// A name as a Windows path: '/' as '\', and names too long for the classic
// limit of 260 characters made absolute with the "\\?\" prefix, which lifts it.
std::wstring wide_path(std::string_view name);

// The errno value that stands for a Win32 error code.
int errno_of(unsigned long win32_error);

// The handle of a standard stream (STD_OUTPUT_HANDLE, ...) when it is a
// console window, else nullptr. (_isatty is no test: it is true for NUL too.)
void* console_of(unsigned long which);

// Writes text to a console window through its Unicode interface.
void write_console(void* console, const std::wstring& text);

}  // namespace host::windows
