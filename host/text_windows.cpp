#include "host/text_windows.hpp"

#include <cerrno>
#include <windows.h>

#include "host/cp866.hpp"

namespace host::windows {
namespace {

void append_code_point(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<wchar_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The length of the UTF-8 sequence that starts with lead, 0 for no lead byte.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes as widen_into does; invalid is set when a byte was taken as CP866.
std::size_t decode(std::string_view bytes, std::wstring& out, bool final, bool& invalid) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        const std::size_t length = sequence_length(c);
        if (length != 0 && i + length > bytes.size() && !final) {
            // Possibly the start of a sequence that the next call completes.
            bool prefix = true;
            for (std::size_t k = i + 1; k < bytes.size(); ++k)
                prefix = prefix && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80;
            if (prefix) return i;
        }
        char32_t cp = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // No overlong forms, no surrogates, nothing beyond U+10FFFF.
        valid = valid && !(length == 3 && cp < 0x800) && !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                !(cp >= 0xD800 && cp <= 0xDFFF);
        if (valid) {
            append_code_point(out, cp);
            i += length;
        } else {
            out.push_back(static_cast<wchar_t>(Cp866HighHalf[c - 0x80]));
            invalid = true;
            ++i;
        }
    }
    return i;
}

}  // namespace

std::size_t widen_into(std::string_view bytes, std::wstring& out, bool final) {
    bool invalid = false;
    return decode(bytes, out, final, invalid);
}

std::wstring widen(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    bool invalid = false;
    decode(bytes, out, true, invalid);
    if (!invalid) return out;
    out.clear();
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        out.push_back(u < 0x80 ? static_cast<wchar_t>(u) : static_cast<wchar_t>(Cp866HighHalf[u - 0x80]));
    }
    return out;
}

std::string narrow(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

std::wstring wide_path(std::string_view name) {
    std::wstring path = widen(name);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // Directories must stay below 248 characters, files below 260, unless
    // the path is absolute and carries the prefix. A short relative name in a
    // deep working directory is long too: the full path decides.
    if (path.empty() || path.rfind(L"\\\\?\\", 0) == 0) return path;
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD used = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (used == 0 || used >= size) return path;
    full.resize(used);
    if (full.size() < 248) return path;
    if (full.rfind(L"\\\\.\\", 0) == 0) return full;                   // a device
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
    return L"\\\\?\\" + full;
}

int errno_of(unsigned long win32_error) {
    switch (win32_error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_CANNOT_MAKE: return EACCES;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_PIPE_BUSY:
        case ERROR_PIPE_NOT_CONNECTED:
        case ERROR_NO_DATA: return ENXIO;
        case ERROR_BROKEN_PIPE: return EPIPE;
        default: return EIO;
    }
}

void* console_of(unsigned long which) {
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

void write_console(void* console, const std::wstring& text) {
    const wchar_t* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteConsoleW(console, p, chunk, &written, nullptr) || written == 0) return;
        p += written;
        left -= written;
    }
}

}  // namespace host::windows
