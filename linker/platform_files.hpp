// The linker's only contact with the operating system: open, create, size, read,
// write, close and delete files, and hand the collected console text to standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.hpp"

namespace vexbind {

// An open file. Move-only; the destructor closes it if close() was not called.
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    bool is_open() const { return descriptor_ >= 0; }
    // True when the file is a regular file (not a device, pipe or socket).
    bool is_regular() const { return regular_; }

    // The length in bytes of a regular file; nothing for anything else.
    std::optional<uint64_t> size() const;
    // Reads until the buffer is full, the file ends or an error occurs;
    // returns the number of bytes delivered.
    std::size_t read(std::span<uint8_t> buffer);
    // Writes until all bytes are out or an error occurs; returns the number written.
    std::size_t write(std::span<const uint8_t> bytes);
    // Closes the file; false when the close reported an error (data may be lost).
    bool close();

    friend File open_for_read(const std::string& path);
    friend File create_for_write(const std::string& path);

private:
    // Takes a descriptor just opened (-1 when the open failed); a directory is
    // closed again, as no map or library can be one.
    explicit File(int descriptor);

    int descriptor_ = -1;
    bool regular_ = false;
};

// Opens an existing file for reading, the path taken exactly as given. A directory
// does not open. Pipes are opened without blocking, so a pipe with no writer reads as empty.
File open_for_read(const std::string& path);

// Creates a file for writing, or truncates an existing one, the path taken exactly as given.
File create_for_write(const std::string& path);

// What makes a file the same file under another name: its device and inode
// (on Windows the volume serial number and the file index).
using FileIdentity = host::FileIdentity;

// The identity of the file a path names, after following links; nothing when
// there is no such file.
std::optional<FileIdentity> file_identity(const std::string& path);

// Removes a file by name; true when it is gone.
bool delete_file(const std::string& path);

// The arguments after the program's name. On Windows they are taken from the
// UTF-16 command line, as UTF-8, so that no name is lost to the ANSI code page.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Writes text to standard output and flushes it (on a Windows console window
// through its Unicode interface; redirected, as the exact bytes).
void write_standard_output(std::string_view text);

}  // namespace vexbind
