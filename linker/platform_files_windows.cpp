// The Windows side of the linker's file layer: files opened by their UTF-16
// names (long names through the "\\?\" prefix) as C runtime descriptors in
// binary mode, the identity of a file by volume serial number and file index,
// and standard output through the console's Unicode interface on a console.
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <utility>
#include <windows.h>

#include "platform_files.hpp"

namespace vexbind {

namespace {

// Converts in two calls: the first, without a buffer, only returns the number of UTF-16 units
// needed. The length is passed explicitly, so no terminator is counted. Empty text is answered
// beforehand because the call rejects a length of 0.
std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string narrow(const wchar_t* text) {
    // With length -1 the terminator is converted and counted too: "ab" gives size 3, and
    // pop_back() later removes the zero. A size of 0 is a failure and 1 an empty string; both
    // return empty.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

// The path as Windows takes it: names beyond the classic 260-character limit
// are made absolute and given the "\\?\" prefix.
std::wstring wide_path(const std::string& path) {
    std::wstring wide = widen(path);
    // Slashes are turned first because Windows does not do it for names with the "\\?\" prefix,
    // and the prefix tests below look for backslashes only.
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0) return wide;  // the full path decides
    // Without a buffer the call returns the size including the terminator, while the second call
    // returns the length without it: for "C:\a" first 5, then 4. A used value that reaches size
    // therefore means the path did not fit, and the name is left as given.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD used = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (used == 0 || used >= size) return wide;
    full.resize(used);
    // The length of the full path is what counts, so a short relative name in a deep directory
    // gets the prefix as well, while at 247 characters the name still goes out in its given form.
    if (full.size() < 248) return wide;
    // Device names must be tested before network names, since both begin with two backslashes.
    if (full.rfind(L"\\\\.\\", 0) == 0) return full;
    // Drops the two leading backslashes: "\\server\share\x" becomes "\\?\UNC\server\share\x".
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The handle still belongs to the descriptor and must not be closed on its own.
HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

// The type is asked first, so pipes and consoles are turned away before the file query. Use info
// only when this returns true.
bool is_disk_file(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Takes over the handle: on success the descriptor owns it and _close() closes both, on failure it
// is closed here. Either way the caller must not close it. Binary mode keeps line ends and Ctrl-Z
// bytes as they are.
int descriptor_of(HANDLE handle, int flags) {
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) ::CloseHandle(handle);
    return descriptor;
}

}  // namespace

// The source is left at -1 so that its destructor closes nothing.
File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), regular_(std::exchange(other.regular_, false)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // Without this the descriptor held so far would leak, as the next line overwrites it.
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        regular_ = std::exchange(other.regular_, false);
    }
    return *this;
}

File::~File() { close(); }

std::optional<uint64_t> File::size() const {
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    if (descriptor_ < 0 || !is_disk_file(handle_of(descriptor_), info) || !::GetFileSizeEx(handle_of(descriptor_), &size) ||
        size.QuadPart < 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(size.QuadPart);
}

std::size_t File::read(std::span<uint8_t> buffer) {
    std::size_t done = 0;
    while (descriptor_ >= 0 && done < buffer.size()) {
        const std::size_t left = buffer.size() - done;
        // _read takes an unsigned count but returns an int, so each request is capped at
        // 0x40000000 bytes, which an int can hold. A buffer of 0x90000000 bytes needs at least
        // three calls: two full ones and one of 0x10000000.
        const int got = ::_read(descriptor_, buffer.data() + done, left > 0x40000000 ? 0x40000000u : unsigned(left));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t File::write(std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (descriptor_ >= 0 && done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        // Same cap as in read(), for the same int result; the loop also carries on after a partial
        // write.
        const int put = ::_write(descriptor_, bytes.data() + done, left > 0x40000000 ? 0x40000000u : unsigned(left));
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

bool File::close() {
    bool closed = true;
    if (descriptor_ >= 0) {
        closed = ::_close(descriptor_) == 0;
        descriptor_ = -1;
    }
    regular_ = false;
    return closed;
}

File open_for_read(const std::string& path) {
    File file;
    // Others may read the map meanwhile; opening a pipe does not wait.
    HANDLE handle = ::CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return file;  // a directory does not open either
    BY_HANDLE_FILE_INFORMATION info;
    // Has to be asked before descriptor_of(), which closes the handle when it fails.
    const bool regular = is_disk_file(handle, info);
    const int descriptor = descriptor_of(handle, _O_RDONLY);
    if (descriptor < 0) return file;
    file.descriptor_ = descriptor;
    file.regular_ = regular;
    return file;
}

File create_for_write(const std::string& path) {
    File file;
    // Others may read the library meanwhile; a pipe without a server fails at once.
    HANDLE handle = ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return file;
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = is_disk_file(handle, info);
    const int descriptor = descriptor_of(handle, _O_WRONLY);
    if (descriptor < 0) return file;
    file.descriptor_ = descriptor;
    file.regular_ = regular;
    return file;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    // Access 0 asks for attributes only, so no right to read the contents is needed. The backup
    // flag lets directories open too, so they also have an identity here.
    HANDLE handle = ::CreateFileW(wide_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!known) return std::nullopt;
    // The cast comes before the shift, as a 32-bit value cannot be shifted by 32: high 1 and low 2
    // give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool delete_file(const std::string& path) { return ::DeleteFileW(wide_path(path).c_str()) != 0; }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // If the wide command line cannot be split, the narrow arguments serve instead.
    if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program's name. The strings live in the block freed below, so they
    // are copied out first.
    for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void write_standard_output(std::string_view text) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    // GetConsoleMode succeeds only on a console, which makes it the test for redirected output.
    if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode)) {
        const std::wstring wide = widen(text);
        DWORD written = 0;
        if (!wide.empty()) ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // Redirected: the exact bytes, without the C runtime's CR before each line feed.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace vexbind
