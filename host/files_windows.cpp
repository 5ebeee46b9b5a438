// The Windows side of the host's files: files opened by their UTF-16 names
// (long names through the "\\?\" prefix) as C runtime descriptors in binary
// mode, and the identity of a file by volume serial number and file index.
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/files.hpp"
#include "host/text_windows.hpp"

namespace host {
namespace {

HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

// A handle as a binary descriptor; the handle is closed when that fails.
int descriptor_from(HANDLE handle, int flags, int& error) {
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) {
        error = EMFILE;
        ::CloseHandle(handle);
    }
    return descriptor;
}

FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The C runtime moves at most INT_MAX bytes a call: larger transfers go in
// pieces of 1 GiB. Repeats step (given the bytes done so far and the size of
// the piece) until n bytes are moved, or the file ends or a call fails.
template <typename Step>
std::size_t transfer_all(std::size_t n, Step step) {
    std::size_t done = 0;
    while (done < n) {
        const std::size_t left = n - done;
        const int moved = step(done, left > 0x40000000 ? 0x40000000u : static_cast<unsigned>(left));
        if (moved <= 0) break;
        done += static_cast<std::size_t>(moved);
    }
    return done;
}

}  // namespace

int open_for_reading(const std::string& path, int& error) {
    // Others may read and write the file meanwhile, as with the C runtime's
    // own open. A directory opens too (it is told by its kind); opening a
    // pipe does not wait.
    HANDLE handle = ::CreateFileW(windows::wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = windows::errno_of(::GetLastError());
        return -1;
    }
    return descriptor_from(handle, _O_RDONLY, error);
}

int create_for_writing(const std::string& path, int& error) {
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
        return -1;
    }
    return descriptor_from(handle, _O_WRONLY, error);
}

bool describe(int descriptor, FileIdentity& identity, FileKind& kind) {
    HANDLE handle = handle_of(descriptor);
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

long long length_of(int descriptor, int& error) {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_of(descriptor), &size)) {
        error = windows::errno_of(::GetLastError());
        return -1;
    }
    return static_cast<long long>(size.QuadPart);
}

std::size_t read_all(int descriptor, void* data, std::size_t n) {
    return transfer_all(n, [&](std::size_t done, unsigned piece) {
        return ::_read(descriptor, static_cast<char*>(data) + done, piece);
    });
}

std::size_t write_all(int descriptor, const void* data, std::size_t n) {
    return transfer_all(n, [&](std::size_t done, unsigned piece) {
        return ::_write(descriptor, static_cast<const char*>(data) + done, piece);
    });
}

bool close_file(int descriptor) { return ::_close(descriptor) == 0; }

bool remove_file(const std::string& path) { return ::DeleteFileW(windows::wide_path(path).c_str()) != 0; }

std::FILE* stream_of(int descriptor, const char* mode, int& error) {
    std::FILE* file = ::_fdopen(descriptor, mode);
    if (file == nullptr) {
        error = errno != 0 ? errno : EMFILE;
        ::_close(descriptor);
    }
    return file;
}

int descriptor_of(std::FILE* file) { return ::_fileno(file); }

}  // namespace host
