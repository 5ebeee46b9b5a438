// The POSIX side of the host's files: descriptors opened without blocking,
// and the identity of a file by device and inode.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/files.hpp"

namespace host {
namespace {

FileIdentity identity_from(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Repeats a read or a write (step, given the bytes done so far) until n bytes
// are moved, taking up an interrupted call again; stops at the end of the file
// or at a failure. Returns the bytes moved.
template <typename Step>
std::size_t transfer_all(std::size_t n, Step step) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t moved = step(done);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) break;
        done += static_cast<std::size_t>(moved);
    }
    return done;
}

}  // namespace

int open_for_reading(const std::string& path, int& error) {
    // Without O_NONBLOCK the open of a pipe would wait for a writer forever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) error = errno;
    return descriptor;
}

int create_for_writing(const std::string& path, int& error) {
    // O_NONBLOCK: a pipe without a reader is refused (ENXIO); it is cleared
    // again at once, so that writes to a slow reader wait as usual.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno;
        return -1;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool describe(int descriptor, FileIdentity& identity, FileKind& kind) {
    struct stat info;
    if (::fstat(descriptor, &info) != 0) return false;
    identity = identity_from(info);
    kind = S_ISREG(info.st_mode) ? KIND_REGULAR : S_ISDIR(info.st_mode) ? KIND_DIRECTORY : KIND_OTHER;
    return true;
}

bool identity_of_path(const std::string& path, FileIdentity& identity) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    identity = identity_from(info);
    return true;
}

long long length_of(int descriptor, int& error) {
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        error = errno;
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

std::size_t read_all(int descriptor, void* data, std::size_t n) {
    return transfer_all(n, [&](std::size_t done) { return ::read(descriptor, static_cast<char*>(data) + done, n - done); });
}

std::size_t write_all(int descriptor, const void* data, std::size_t n) {
    return transfer_all(n, [&](std::size_t done) {
        return ::write(descriptor, static_cast<const char*>(data) + done, n - done);
    });
}

bool close_file(int descriptor) { return ::close(descriptor) == 0; }

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::FILE* stream_of(int descriptor, const char* mode, int& error) {
    std::FILE* file = ::fdopen(descriptor, mode);
    if (file == nullptr) {
        error = errno;
        ::close(descriptor);
    }
    return file;
}

int descriptor_of(std::FILE* file) { return ::fileno(file); }

}  // namespace host
