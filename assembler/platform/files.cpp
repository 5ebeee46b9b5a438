#include "platform/files.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/text866.hpp"

namespace orbasm::platform {
namespace {

inline constexpr Text866 TEXT_IS_INPUT{": это входной файл ассемблирования"};
inline constexpr Text866 TEXT_SAME_AS_INPUT{": это тот же файл, что и входной "};
inline constexpr Text866 TEXT_IS_OUTPUT{": это выходной файл ассемблирования"};
inline constexpr Text866 TEXT_NOT_REGULAR{": это не обычный файл"};

// The inputs and outputs of the run, by identity.
struct RunFile {
    dev_t device;
    ino_t inode;
    bool output;
    std::string name;
};
std::vector<RunFile> run_files;
OwnErrorDescription last_refusal;

const RunFile* find_run_file(const struct stat& info, bool output) {
    for (const RunFile& file : run_files)
        if (file.device == info.st_dev && file.inode == info.st_ino && file.output == output) return &file;
    return nullptr;
}

// A partial output is removed only when it is a file: a device or a pipe named
// as an output (a link to /dev/full) was written to, not made by the run.
bool removable(std::FILE* file) {
    struct stat info;
    return file != nullptr && ::fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

void note_run_file(int descriptor, bool output, const std::string& name) {
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || find_run_file(info, output) != nullptr) return;
    run_files.push_back({info.st_dev, info.st_ino, output, name});
}

int refuse(int error_number, const std::string& name, std::string_view text, const std::string& other = {}) {
    last_refusal = {name, text, other};
    return error_number;
}

// Creates or truncates path for writing. A pipe without a reader is refused
// (ENXIO) instead of waiting for one; once open, writes block as usual.
std::FILE* create_for_writing(const std::string& path, int& error) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    std::FILE* file = flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr
                                                                                           : ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = errno;
        ::close(descriptor);
    }
    return file;
}

// 0 when path may be created as an output, else the own error value: it must
// not be (a link to) an input of the run.
int check_output(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return 0;  // not there yet: cannot be an input
    const RunFile* input = find_run_file(info, false);
    if (input == nullptr) return 0;
    if (input->name == path) return refuse(ERROR_OUTPUT_IS_INPUT, path, TEXT_IS_INPUT.view());
    return refuse(ERROR_OUTPUT_IS_INPUT, path, TEXT_SAME_AS_INPUT.view(), input->name);
}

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

}  // namespace

const OwnErrorDescription* own_error_description(int error_number) {
    switch (error_number) {
        case ERROR_OUTPUT_IS_INPUT:
        case ERROR_INPUT_IS_OUTPUT:
        case ERROR_NOT_REGULAR: return &last_refusal;
        default: return nullptr;
    }
}

void forget_run_files() {
    run_files.clear();
    last_refusal = {};
}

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

bool InputFile::open(std::string_view name) {
    close();
    std::string path = resolve_input_path(name);
    // Without O_NONBLOCK the open of a pipe would wait for a writer forever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error_ = errno;
        return false;
    }
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        error_ = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error_ = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        // A device or a pipe has no length to read: /dev/zero never ends.
        error_ = refuse(ERROR_NOT_REGULAR, path, TEXT_NOT_REGULAR.view());
    } else if (find_run_file(info, true) != nullptr) {
        error_ = refuse(ERROR_INPUT_IS_OUTPUT, path, TEXT_IS_OUTPUT.view());
    } else {
        file_ = ::fdopen(descriptor, "rb");
        if (file_ == nullptr) error_ = errno;
    }
    if (file_ == nullptr) {
        ::close(descriptor);
        return false;
    }
    note_run_file(descriptor, false, path);
    return true;
}

long long InputFile::length() {
    struct stat info;
    if (file_ == nullptr || ::fstat(fileno(file_), &info) != 0) {
        error_ = errno;
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

std::size_t InputFile::read(void* into, std::size_t n) {
    if (file_ == nullptr || n == 0) return 0;
    return std::fread(into, 1, n, file_);
}

void InputFile::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        if (removable(file_)) std::remove(path_.c_str());
        std::fclose(file_);
    }
}

bool OutputFile::create(std::string_view name) {
    path_ = host_path(name);
    error_ = check_output(path_);
    if (error_ != 0) return false;
    file_ = create_for_writing(path_, error_);
    if (file_ == nullptr) return false;
    note_run_file(fileno(file_), true, path_);
    return true;
}

void OutputFile::write(const void* data, std::size_t n) {
    if (file_ == nullptr || n == 0 || error_ != 0) return;
    if (std::fwrite(data, 1, n, file_) != n) error_ = errno != 0 ? errno : EIO;
}

bool OutputFile::commit() {
    if (file_ == nullptr) return error_ == 0;
    std::FILE* file = file_;
    file_ = nullptr;
    const bool remove = removable(file);
    const bool closed = std::fclose(file) == 0;
    if (closed && error_ == 0) return true;
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (remove) std::remove(path_.c_str());
    return false;
}

TextStream& TextStream::operator=(TextStream&& other) noexcept {
    if (this != &other) {
        close();
        file_ = other.file_;
        path_ = std::move(other.path_);
        std::memcpy(buffer_.data(), other.buffer_.data(), other.used_);
        used_ = other.used_;
        error_ = other.error_;
        other.file_ = nullptr;
        other.used_ = 0;
    }
    return *this;
}

bool TextStream::create(std::string_view name) {
    close();
    path_ = host_path(name);
    used_ = 0;
    error_ = check_output(path_);
    if (error_ != 0) return false;
    file_ = create_for_writing(path_, error_);
    if (file_ == nullptr) return false;
    note_run_file(fileno(file_), true, path_);
    return true;
}

void TextStream::write(std::string_view text) {
    while (!text.empty()) {
        const void* lf = std::memchr(text.data(), '\n', text.size());
        std::size_t run = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        while (run > 0) {
            std::size_t chunk = run < BUFFER_SIZE ? run : BUFFER_SIZE;
            std::memcpy(reserve(chunk), text.data(), chunk);
            commit_reserved(chunk);
            text.remove_prefix(chunk);
            run -= chunk;
        }
        if (lf) {
            put('\n');
            text.remove_prefix(1);
        }
    }
}

void TextStream::format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    std::size_t len = static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1;
    write(std::string_view(text, len));
}

void TextStream::drain() {
    // After a failed write the rest is dropped: the file holds what got out.
    if (file_ != nullptr && used_ != 0 && error_ == 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_)
        error_ = errno != 0 ? errno : EIO;
    used_ = 0;
}

bool TextStream::close() {
    if (file_ == nullptr) return error_ == 0;
    drain();
    if (std::fflush(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    return error_ == 0;
}

bool TextStream::commit() {
    const bool remove = removable(file_);
    if (close()) return true;
    if (remove) std::remove(path_.c_str());
    return false;
}

}  // namespace orbasm::platform
