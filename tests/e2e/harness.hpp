// Runs the built orbasm on small sources in a fresh directory and collects
// what it did: exit status, standard output and error, and every file written.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program_run.hpp"

// Ends the test as skipped on the Windows build, whose tests run under wine,
// where what the rest of the test needs does not exist.
#define E2E_SKIP_ON_WINDOWS(why) \
    if (test_support::ON_WINDOWS) GTEST_SKIP() << "skipped on the Windows build (under wine): " << why

namespace e2e {

struct RunResult {
    int status = -1;  // -1 when the run did not end by itself (it hung and was killed)
    std::string out;  // raw bytes (CP866)
    std::string err;
    std::string dir;
    std::map<std::string, std::string> files;  // every file in dir after the run, by name

    // Standard output decoded to UTF-8, for readable expectations.
    std::string text() const;
    // The listing (NAME.lst) decoded to UTF-8, with CR LF turned into LF.
    std::string listing(const std::string& name = "test") const;
    // The error codes in the order they were reported on standard output.
    std::vector<int> error_codes() const;
    bool has(const std::string& file) const { return files.count(file) != 0; }
    const std::string& file(const std::string& name) const;
};

// Writes the given files (name -> bytes) into a fresh directory named after
// the current test and runs orbasm there with the arguments, standard input
// from /dev/null (or the given text through a pipe).
RunResult run(const std::map<std::string, std::string>& inputs, const std::vector<std::string>& args = {"test.a80"},
              const std::string* stdin_text = nullptr);

// How run_with runs orbasm, beyond the files and arguments.
struct RunOptions {
    std::vector<std::string> args = {"test.a80"};
    // The program to run; empty: orbasm.
    std::string program;
    // Called with the directory once the inputs are written (links, pipes).
    std::function<void(const std::string& dir)> prepare;
    // RLIMIT_FSIZE for the run (SIGXFSZ ignored), so that writes beyond it fail
    // (POSIX only).
    long long file_size_limit = -1;
    // A run silent for this long is taken as hung and killed.
    int timeout_seconds = 60;
    // When set, the run's directory is a fresh tmpfs of this many bytes (a
    // small disk to fill up); needs private_mounts().
    long long tmpfs_bytes = -1;
};
RunResult run_with(const std::map<std::string, std::string>& inputs, const RunOptions& options);

// Gives this test process a mount namespace of its own (once), so that it can
// mount a tmpfs that no other process sees; false where the system does not
// allow it.
bool private_mounts();

// The same with a limit on the size of every file orbasm writes, as on a
// full disk: a write past it fails (SIGXFSZ is ignored in the child).
RunResult run_with_file_limit(const std::map<std::string, std::string>& inputs, std::size_t file_size_limit,
                              const std::vector<std::string>& args = {"test.a80"});

// Assembles one source given as lines (each ends with CR LF) as test.a80.
RunResult assemble(const std::vector<std::string>& lines);

// A clean program and the object file it must give (from its last ORG on).
struct ProgramCase {
    const char* what;
    std::vector<std::string> lines;
    const char* bin;  // hexadecimal pairs, as hex() writes them
};
// Assembles each program: it must end with status 0 and write exactly its .bin.
void expect_programs(std::span<const ProgramCase> cases);

// The source lines joined with CR LF.
std::string source(const std::vector<std::string>& lines);

// Bytes as upper-case hexadecimal pairs separated by blanks ("3E 05").
std::string hex(std::string_view bytes);

// The bytes of a file of the checkout (empty when it cannot be read).
std::string read_file(const std::filesystem::path& path);

// CP866 bytes decoded to UTF-8, and UTF-8 text encoded to CP866.
std::string cp866_to_utf8(std::string_view bytes);
std::string utf8_to_cp866(std::string_view text);

// The object bytes shown in the listing for the source line with the given
// number of file 0 (the code column, blanks removed, as "3E 05").
std::string listed_code(const RunResult& result, int line_number, const std::string& name = "test");

// The number of bytes counted by the last pass that ran: the listing's end
// address plus one.
std::size_t counted_bytes(const RunResult& result);

}  // namespace e2e
