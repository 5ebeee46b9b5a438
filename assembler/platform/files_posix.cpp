// The POSIX side of the file layer: descriptors opened without blocking, the
// identity of a file by device and inode, and names read with '\' as '/' and
// matched ignoring case where the exact name does not exist.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"
#include "platform/native_files.hpp"

namespace orbasm::platform {
namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of directory dir whose name equals component ignoring case.
bool find_entry(const std::string& dir, std::string_view component, std::string& found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return false;
    bool ok = false;
    while (dirent* entry = ::readdir(d)) {
        if (same_ignoring_case(entry->d_name, component)) {
            found = entry->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(d);
    return ok;
}

// A descriptor as a stdio stream; the descriptor is closed when that fails.
std::FILE* stream_of(int descriptor, const char* mode, int& error) {
    std::FILE* file = ::fdopen(descriptor, mode);
    if (file == nullptr) {
        error = errno;
        ::close(descriptor);
    }
    return file;
}

}  // namespace

std::string host_path(std::string_view name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string resolve_input_path(std::string_view name) {
    std::string path = host_path(name);
    if (path.empty() || exists(path)) return path;
    std::string built;
    std::size_t pos = 0;
    if (path[0] == '/') {
        built = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string_view component(path.data() + pos, slash - pos);
        if (!component.empty()) {
            std::string candidate = built + std::string(component);
            if (!exists(candidate)) {
                std::string entry;
                if (!find_entry(built, component, entry)) return path;
                candidate = built + entry;
            }
            built = candidate;
            if (slash < path.size()) built += '/';
        }
        pos = slash + 1;
    }
    return built;
}

namespace native {

std::FILE* open_for_reading(const std::string& path, int& error) {
    // Without O_NONBLOCK the open of a pipe would wait for a writer forever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    return stream_of(descriptor, "rb", error);
}

std::FILE* create_for_writing(const std::string& path, int& error) {
    // O_NONBLOCK: a pipe without a reader is refused (ENXIO); it is cleared
    // again at once, so that writes to a slow reader wait as usual.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(descriptor);
        return nullptr;
    }
    return stream_of(descriptor, "wb", error);
}

bool describe(std::FILE* file, FileIdentity& identity, FileKind& kind) {
    struct stat info;
    if (::fstat(fileno(file), &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    kind = S_ISREG(info.st_mode) ? KIND_REGULAR : S_ISDIR(info.st_mode) ? KIND_DIRECTORY : KIND_OTHER;
    return true;
}

bool identity_of_path(const std::string& path, FileIdentity& identity) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

long long length_of(std::FILE* file, int& error) {
    struct stat info;
    if (::fstat(fileno(file), &info) != 0) {
        error = errno;
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace native
}  // namespace orbasm::platform
