#include "platform/files.hpp"
#include "platform/format_text.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "host/files.hpp"
#include "platform/text866.hpp"

namespace orbasm::platform {
namespace {

inline constexpr Text866 TEXT_IS_INPUT{": это входной файл ассемблирования"};
inline constexpr Text866 TEXT_SAME_AS_INPUT{": это тот же файл, что и входной "};
inline constexpr Text866 TEXT_IS_OUTPUT{": это выходной файл ассемблирования"};
inline constexpr Text866 TEXT_NOT_REGULAR{": это не обычный файл"};

// The inputs and outputs of the run, by identity.
struct RunFile {
    host::FileIdentity identity;
    bool output;
    std::string name;
};
std::vector<RunFile> run_files;
OwnErrorDescription last_refusal;

// The identity and kind of an open stream.
bool describe(std::FILE* file, host::FileIdentity& identity, host::FileKind& kind) {
    return host::describe(host::descriptor_of(file), identity, kind);
}

// A descriptor just opened as a C stream in mode; nullptr when the open failed
// (error is set then) or the stream cannot be had.
std::FILE* stream_opened(int descriptor, const char* mode, int& error) {
    return descriptor < 0 ? nullptr : host::stream_of(descriptor, mode, error);
}

const RunFile* find_run_file(const host::FileIdentity& identity, bool output) {
    for (const RunFile& file : run_files)
        if (file.identity == identity && file.output == output) return &file;
    return nullptr;
}

// A partial output is removed only when it is a file: a device or a pipe named
// as an output (a link to /dev/full, NUL) was written to, not made by the run.
bool removable(std::FILE* file) {
    host::FileIdentity identity;
    host::FileKind kind;
    return file != nullptr && describe(file, identity, kind) && kind == host::KIND_REGULAR;
}

void note_run_file(std::FILE* file, bool output, const std::string& name) {
    host::FileIdentity identity;
    host::FileKind kind;
    if (!describe(file, identity, kind) || find_run_file(identity, output) != nullptr) return;
    run_files.push_back({identity, output, name});
}

int refuse(int error_number, const std::string& name, std::string_view text, const std::string& other = {}) {
    last_refusal = {name, text, other};
    return error_number;
}

// 0 when path may be created as an output, else the own error value: it must
// not be (a link to) an input of the run.
int check_output(const std::string& path) {
    host::FileIdentity identity;
    if (!host::identity_of_path(path, identity)) return 0;  // not there yet: cannot be an input
    const RunFile* input = find_run_file(identity, false);
    if (input == nullptr) return 0;
    if (input->name == path) return refuse(ERROR_OUTPUT_IS_INPUT, path, TEXT_IS_INPUT.view());
    return refuse(ERROR_OUTPUT_IS_INPUT, path, TEXT_SAME_AS_INPUT.view(), input->name);
}

// Creates the file for an output: the steps every writer shares. The host
// path is kept in path for the removal of a partial file; on failure error
// holds errno or the own error value, and nothing is touched.
std::FILE* create_output(std::string_view name, std::string& path, int& error) {
    path = host_path(name);
    error = check_output(path);
    if (error != 0) return nullptr;
    std::FILE* file = stream_opened(host::create_for_writing(path, error), "wb", error);
    if (file != nullptr) note_run_file(file, true, path);
    return file;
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

bool InputFile::open(std::string_view name) {
    close();
    std::string path = resolve_input_path(name);
    std::FILE* file = stream_opened(host::open_for_reading(path, error_), "rb", error_);
    if (file == nullptr) return false;
    host::FileIdentity identity;
    host::FileKind kind;
    if (!describe(file, identity, kind)) {
        error_ = errno != 0 ? errno : EIO;
    } else if (kind == host::KIND_DIRECTORY) {
        error_ = EISDIR;
    } else if (kind != host::KIND_REGULAR) {
        // A device or a pipe has no length to read: /dev/zero never ends.
        error_ = refuse(ERROR_NOT_REGULAR, path, TEXT_NOT_REGULAR.view());
    } else if (find_run_file(identity, true) != nullptr) {
        error_ = refuse(ERROR_INPUT_IS_OUTPUT, path, TEXT_IS_OUTPUT.view());
    } else {
        file_ = file;
        if (find_run_file(identity, false) == nullptr) run_files.push_back({identity, false, path});
        return true;
    }
    std::fclose(file);
    return false;
}

long long InputFile::length() {
    if (file_ == nullptr) {
        error_ = EBADF;
        return -1;
    }
    return host::length_of(host::descriptor_of(file_), error_);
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
        // Closed first: Windows removes no file that is still open.
        const bool remove = removable(file_);
        std::fclose(file_);
        if (remove) host::remove_file(path_);
    }
}

bool OutputFile::create(std::string_view name) {
    file_ = create_output(name, path_, error_);
    return file_ != nullptr;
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
    if (remove) host::remove_file(path_);
    return false;
}

TextStream& TextStream::operator=(TextStream&& other) noexcept {
    if (this != &other) {
        close();
        file_ = other.file_;
        path_ = std::move(other.path_);
        buffer_.swap(other.buffer_);
        used_ = other.used_;
        error_ = other.error_;
        other.file_ = nullptr;
        other.used_ = 0;
    }
    return *this;
}

bool TextStream::create(std::string_view name) {
    close();
    used_ = 0;
    file_ = create_output(name, path_, error_);
    return file_ != nullptr;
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
    char text[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    const std::string_view formatted = format_text(text, format, args);
    va_end(args);
    write(formatted);
}

void TextStream::drain() {
    // After a failed write the rest is dropped: the file holds what got out.
    if (file_ != nullptr && used_ != 0 && error_ == 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_)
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
    if (remove) host::remove_file(path_);
    return false;
}

}  // namespace orbasm::platform
