// Windows text helpers: the program's byte strings (UTF-8 names, CP866 texts,
// source bytes) as the UTF-16 that Windows takes, UTF-16 arguments as UTF-8,
// and Win32 error codes as errno values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orbasm::platform::windows {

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

}  // namespace orbasm::platform::windows
