// The Windows side of the file layer: files opened by their UTF-16 names
// (long names through the "\\?\" prefix) as binary C streams, and the identity
// of a file by volume serial number and file index. Windows matches names
// ignoring case and takes both '/' and '\' itself.
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/files.hpp"
#include "platform/native_files.hpp"
#include "platform/wide_windows.hpp"

namespace orbasm::platform {
namespace {

HANDLE handle_of(std::FILE* file) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file))); }

// A handle as a binary C stream; the handle is closed when that fails.
std::FILE* stream_of(HANDLE handle, int flags, const char* mode, int& error) {
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) {
        error = EMFILE;
        ::CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = ::_fdopen(descriptor, mode);
    if (file == nullptr) {
        error = errno != 0 ? errno : EMFILE;
        ::_close(descriptor);
    }
    return file;
}

native::FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::string host_path(std::string_view name) { return std::string(name); }

std::string resolve_input_path(std::string_view name) { return host_path(name); }

namespace native {

std::FILE* open_for_reading(const std::string& path, int& error) {
    // Others may read and write the file meanwhile, as with the C runtime's
    // own open. A directory opens too (it is refused by its kind); opening a
    // pipe does not wait.
    HANDLE handle = ::CreateFileW(windows::wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = windows::errno_of(::GetLastError());
        return nullptr;
    }
    return stream_of(handle, _O_RDONLY, "rb", error);
}

std::FILE* create_for_writing(const std::string& path, int& error) {
    // FILE_SHARE_DELETE lets a partial output be removed; a pipe without a
    // server fails at once rather than waiting.
    const std::wstring wide = windows::wide_path(path);
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        // Windows refuses a directory as "access denied"; it is told as such.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        const bool directory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        error = directory ? EISDIR : windows::errno_of(failure);
        return nullptr;
    }
    return stream_of(handle, _O_WRONLY, "wb", error);
}

bool describe(std::FILE* file, FileIdentity& identity, FileKind& kind) {
    HANDLE handle = handle_of(file);
    if (handle == INVALID_HANDLE_VALUE) return false;
    identity = {};
    kind = KIND_OTHER;  // a console, NUL, a pipe
    if (::GetFileType(handle) != FILE_TYPE_DISK) return true;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        errno = windows::errno_of(::GetLastError());
        return false;
    }
    identity = identity_from(info);
    kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? KIND_DIRECTORY : KIND_REGULAR;
    return true;
}

bool identity_of_path(const std::string& path, FileIdentity& identity) {
    HANDLE handle = ::CreateFileW(windows::wide_path(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (known) identity = identity_from(info);
    return known;
}

long long length_of(std::FILE* file, int& error) {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_of(file), &size)) {
        error = windows::errno_of(::GetLastError());
        return -1;
    }
    return static_cast<long long>(size.QuadPart);
}

void remove_file(const std::string& path) { ::DeleteFileW(windows::wide_path(path).c_str()); }

}  // namespace native
}  // namespace orbasm::platform
