// The linker's file layer over the host library: a File owns a descriptor and
// knows whether it is a regular file.
#include "platform_files.hpp"

#include <utility>

#include "host/console.hpp"
#include "host/files.hpp"

namespace vexbind {

// Takes ownership of the descriptor in every case. If it cannot be described, or names a
// directory, it is closed here and the File stays in its default closed state, so is_open() is the
// one test a caller needs.
File::File(int descriptor) {
    if (descriptor < 0) return;
    host::FileIdentity identity;
    host::FileKind kind;
    if (!host::describe(descriptor, identity, kind) || kind == host::KIND_DIRECTORY) {
        host::close_file(descriptor);
        return;
    }
    descriptor_ = descriptor;
    regular_ = kind == host::KIND_REGULAR;
}

// Leaves the source at -1 and not regular, so its destructor does not close the descriptor that
// has moved here.
File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), regular_(std::exchange(other.regular_, false)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far must be closed before it is overwritten. The result of that
        // close is not passed on; a caller who needs it calls close() first.
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        regular_ = std::exchange(other.regular_, false);
    }
    return *this;
}

File::~File() { close(); }

std::optional<uint64_t> File::size() const {
    int error = 0;
    const long long length = descriptor_ >= 0 && regular_ ? host::length_of(descriptor_, error) : -1;
    if (length < 0) return std::nullopt;
    return static_cast<uint64_t>(length);
}

std::size_t File::read(std::span<uint8_t> buffer) {
    return descriptor_ < 0 ? 0 : host::read_all(descriptor_, buffer.data(), buffer.size());
}

std::size_t File::write(std::span<const uint8_t> bytes) {
    return descriptor_ < 0 ? 0 : host::write_all(descriptor_, bytes.data(), bytes.size());
}

// The descriptor is forgotten even when the close fails, so a second call, or the destructor, does
// nothing and returns true.
bool File::close() {
    bool closed = true;
    if (descriptor_ >= 0) {
        closed = host::close_file(descriptor_);
        descriptor_ = -1;
    }
    regular_ = false;
    return closed;
}

File open_for_read(const std::string& path) {
    int error = 0;
    return File(host::open_for_reading(path, error));
}

File create_for_write(const std::string& path) {
    int error = 0;
    return File(host::create_for_writing(path, error));
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    FileIdentity identity;
    if (!host::identity_of_path(path, identity)) return std::nullopt;
    return identity;
}

bool delete_file(const std::string& path) { return host::remove_file(path); }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    std::vector<std::string> arguments = host::command_line(argc, argv);
    // The emptiness test matters because erasing begin() of an empty vector is undefined.
    if (!arguments.empty()) arguments.erase(arguments.begin());  // the program's name
    return arguments;
}

void write_standard_output(std::string_view text) { host::write_standard_output(text); }

}  // namespace vexbind
