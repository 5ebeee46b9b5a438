// Files as the operating system keeps them, for every program: opening and
// creating by name without waiting on a pipe, what a file is and which file it
// is, its length, whole reads and writes, closing and removing.
// files_posix.cpp and files_windows.cpp each give one host's side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// What makes a file the same file under another name: on POSIX the device
// and the inode, on Windows the volume serial number and the file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum FileKind { KIND_REGULAR, KIND_DIRECTORY, KIND_OTHER };

// Opens path for reading in binary mode, the name taken as given; a pipe
// opens without waiting for a writer, and a directory opens too (describe
// tells it). A descriptor, or -1 with error (an errno value) set.
int open_for_reading(const std::string& path, int& error);

// Creates or truncates path for writing in binary mode, others still allowed
// to read it. A pipe without a reader is refused instead of waited for; once
// open, writes wait for a slow reader as usual. A descriptor, or -1 with
// error set.
int create_for_writing(const std::string& path, int& error);

// The identity and kind of an open file (a device or a pipe: KIND_OTHER);
// false, with errno set, when they cannot be had.
bool describe(int descriptor, FileIdentity& identity, FileKind& kind);

// The identity of the file a path names, after following links; false when
// there is no such file.
bool identity_of_path(const std::string& path, FileIdentity& identity);

// The length of an open file in bytes, or -1 with error set.
long long length_of(int descriptor, int& error);

// Reads until n bytes are in, the file ends or a read fails; returns the
// number of bytes read.
std::size_t read_all(int descriptor, void* data, std::size_t n);

// Writes until all n bytes are out or a write fails (an interrupted write is
// taken up again); returns the number of bytes written.
std::size_t write_all(int descriptor, const void* data, std::size_t n);

// Closes a descriptor; false when the close reported an error (data may be lost).
bool close_file(int descriptor);

// Removes a file by name; true when it is gone.
bool remove_file(const std::string& path);

// A descriptor as a C stream with the given mode ("rb", "wb"); nullptr with
// error set when that fails, the descriptor then closed.
std::FILE* stream_of(int descriptor, const char* mode, int& error);

// The descriptor under a C stream.
int descriptor_of(std::FILE* file);

}  // namespace host
