// The POSIX side of the linker's file layer: descriptors, and the identity of a
// file by device and inode.
#include "platform_files.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vexbind {

namespace {

// A failed fstat counts as not regular.
bool descriptor_is_regular(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// The source is left closed, so only one File ever closes the descriptor.
File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), regular_(std::exchange(other.regular_, false)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        regular_ = std::exchange(other.regular_, false);
    }
    return *this;
}

File::~File() { close(); }

std::optional<uint64_t> File::size() const {
    struct stat info {};
    // Asks the system on each call, so the length follows what has been written since opening.
    // Closed, failing and non-regular files all end as nothing.
    if (descriptor_ < 0 || fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

std::size_t File::read(std::span<uint8_t> buffer) {
    std::size_t done = 0;
    // One call may deliver less than asked, so the loop goes on from done: for a buffer of 10, a
    // read of 4 is followed by a request for 6 at offset 4.
    while (descriptor_ >= 0 && done < buffer.size()) {
        const ssize_t got = ::read(descriptor_, buffer.data() + done, buffer.size() - done);
        // A signal that arrived before any byte was moved is not an error; done is unchanged and
        // the same request is repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t File::write(std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (descriptor_ >= 0 && done < bytes.size()) {
        const ssize_t put = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        // Callers learn of a failure only by comparing the returned count with bytes.size().
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

bool File::close() {
    bool closed = true;
    if (descriptor_ >= 0) {
        closed = ::close(descriptor_) == 0;
        // Dropped whatever close() returned: the number may already belong to another file, so
        // closing it again could hit the wrong one.
        descriptor_ = -1;
    }
    regular_ = false;
    return closed;
}

File open_for_read(const std::string& path) {
    File file;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return file;
    struct stat info {};
    // Opening a directory read-only succeeds on POSIX, so it has to be refused here. Asking about
    // the descriptor and not the path describes the very file that was opened.
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        return file;
    }
    file.descriptor_ = descriptor;
    file.regular_ = S_ISREG(info.st_mode);
    return file;
}

File create_for_write(const std::string& path) {
    File file;
    // O_NONBLOCK keeps a pipe without a reader from stalling the run; it does not
    // change anything for a regular file.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) return file;
    file.descriptor_ = descriptor;
    // No directory test is needed, since a directory cannot be opened for writing.
    file.regular_ = descriptor_is_regular(descriptor);
    return file;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool delete_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    // With argc 0 both ends are argv, which gives an empty list.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void write_standard_output(std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushes even for empty text, which pushes out whatever stdio still holds.
    std::fflush(stdout);
}

}  // namespace vexbind
