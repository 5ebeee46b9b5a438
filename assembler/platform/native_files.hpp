// The operating system's side of the file layer: opening, creating, naming
// and identifying files. files.cpp builds the run's file rules on top of it;
// files_posix.cpp and files_windows.cpp each give one host's side.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace orbasm::platform::native {

// What makes a file the same file under another name: on POSIX the device
// and the inode, on Windows the volume serial number and the file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum FileKind { KIND_REGULAR, KIND_DIRECTORY, KIND_OTHER };

// Opens path for reading in binary mode, without waiting for the writer of a
// pipe; nullptr with error (an errno value) set on failure.
std::FILE* open_for_reading(const std::string& path, int& error);

// Creates or truncates path for writing in binary mode. A pipe without a
// reader is refused instead of waited for; once open, writes block as usual.
std::FILE* create_for_writing(const std::string& path, int& error);

// The identity and kind of an open file; false when they cannot be had.
bool describe(std::FILE* file, FileIdentity& identity, FileKind& kind);

// The identity of the file a path names (after following links); false when
// there is no such file.
bool identity_of_path(const std::string& path, FileIdentity& identity);

// The length of an open file in bytes, or -1 with error set.
long long length_of(std::FILE* file, int& error);

// Removes a file by name.
void remove_file(const std::string& path);

}  // namespace orbasm::platform::native
