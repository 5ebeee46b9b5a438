// Files: reading whole files and parts of files, creating output files, and the
// buffered text stream of the listing and the global label file. Names taken
// from a source or the command line may use '\' as well as '/' between
// directories; a file to read that does not exist under its exact name is
// found ignoring ASCII letter case, component by component.
//
// The files of a run are kept apart: every file opened for reading is noted as
// an input of the run and every file created as an output, by identity (device
// and inode, after following links). An output is never created over an input,
// and no input is read from a file the run writes; such an open or create fails
// with one of the error values below, which console_system_error describes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace orbasm::platform {

// Error values of the platform layer's own, beyond the range of errno.
inline constexpr int ERROR_OUTPUT_IS_INPUT = 0x10001;  // create: the file is an input of the run
inline constexpr int ERROR_INPUT_IS_OUTPUT = 0x10002;  // open: the file is written by the run
inline constexpr int ERROR_NOT_REGULAR = 0x10003;      // open: a device, pipe or socket, not a file

// The description of one of the values above: the file's name, the text (CP866)
// and, for an output refused as an input, the name under which it was read.
struct OwnErrorDescription {
    std::string name;
    std::string_view text;
    std::string other_name;
};
// Filled in by the last refusal; nullptr for a value that is no own error value.
const OwnErrorDescription* own_error_description(int error_number);

// Starts a new run: forgets the inputs and outputs of the one before.
void forget_run_files();

// The name with every '\' turned into '/'.
std::string host_path(std::string_view name);

// The path to open for reading: the host path itself when it exists, else the
// path whose components match it ignoring ASCII case, else the host path.
std::string resolve_input_path(std::string_view name);

// A file opened for reading in binary mode.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { close(); }

    // Opens the (resolved) name without blocking on a pipe and accepts a
    // regular file only; on failure error() holds errno or an own error value.
    bool open(std::string_view name);
    // The length in bytes, or -1 (error() holds errno).
    long long length();
    // Reads up to n bytes; returns the count read.
    std::size_t read(void* into, std::size_t n);
    void close();
    int error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

// A file created (or truncated) for writing raw bytes. If it is dropped
// without a successful commit(), the file it created is removed again, so that
// a failed writer leaves no partial file. A failed write is remembered: the
// writes after it are dropped and commit() reports it.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Refused (ERROR_OUTPUT_IS_INPUT, nothing touched) when the name is an input of the run.
    bool create(std::string_view name);
    void write(const void* data, std::size_t n);
    // Closes the file and keeps it when every write and the close succeeded;
    // otherwise removes it and returns false, with error() holding errno.
    [[nodiscard]] bool commit();
    int error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int error_ = 0;
};

// A buffered text stream: every line feed written is stored as CR LF. A stream
// that is not open drops what is written to it. A failed write is remembered:
// what is written after it is dropped, and close() or commit() reports it.
class TextStream {
public:
    // The listing of a large source is tens of megabytes; it goes out in
    // writes of this size (bench/README.md tells how the size was chosen).
    static constexpr std::size_t BUFFER_SIZE = 131072;

    // The buffer is on the heap, so that a stream (and the assembly state
    // that holds the listing's) is small wherever it lives.
    TextStream() : buffer_(new char[BUFFER_SIZE]) {}
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    // Moving swaps the buffers, so that both streams keep one.
    TextStream& operator=(TextStream&& other) noexcept;
    ~TextStream() { close(); }

    // Refused (ERROR_OUTPUT_IS_INPUT, nothing touched) when the name is an input of the run.
    bool create(std::string_view name);
    int error() const { return error_; }

    void put(char c) {
        if (c == '\n') {
            if (used_ + 2 > BUFFER_SIZE) drain();
            buffer_[used_++] = '\r';
            buffer_[used_++] = '\n';
        } else {
            if (used_ == BUFFER_SIZE) drain();
            buffer_[used_++] = c;
        }
    }
    void write(std::string_view text);
    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Room for n bytes written directly (no line feed translation).
    char* reserve(std::size_t n) {
        if (used_ + n > BUFFER_SIZE) drain();
        return buffer_.get() + used_;
    }
    void commit_reserved(std::size_t n) { used_ += n; }
    // Writes out the buffer and closes the file, which is kept as far as it got;
    // true when every write and the close succeeded (else error() holds errno).
    bool close();
    // As close(), but a file that could not be written in full is removed.
    [[nodiscard]] bool commit();

private:
    void drain();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::unique_ptr<char[]> buffer_;  // writes without an open file are dropped
    std::size_t used_ = 0;
    int error_ = 0;
};
// The buffer is no part of the object: a stream on the stack stays small.
static_assert(sizeof(TextStream) <= 128);

}  // namespace orbasm::platform
