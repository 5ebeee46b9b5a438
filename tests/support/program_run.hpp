// Runs a built program of the project as a child process in a given directory
// and collects its exit status and its standard output and error. The POSIX
// side can also limit the size of the files the child writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// Set by the build for the Windows build of the tests, which runs under wine:
// pseudo-terminals, FIFOs, /dev, file size limits and mount namespaces are not
// there, and tests that need them say so and are skipped.
#ifdef TESTS_ON_WINDOWS
inline constexpr bool ON_WINDOWS = true;
#else
inline constexpr bool ON_WINDOWS = false;
#endif

struct ProgramRun {
    // The exit status; 128 + the signal for a child killed by one; -1 for a
    // child that was silent longer than the timeout and was killed.
    int status = -1;
    bool exited = false;  // ended by itself with an exit status
    std::string out;
    std::string err;
};

struct ProgramOptions {
    std::string directory;                // the child's working directory
    const std::string* input = nullptr;   // its standard input; empty (/dev/null, NUL) when null
    long long file_size_limit = -1;       // RLIMIT_FSIZE with SIGXFSZ ignored (POSIX only)
    int timeout_seconds = 60;
};

// A name (UTF-8) as a path of the test's own file operations. On Windows an
// absolute name gets the "\\?\" prefix, under which the runtime takes paths
// longer than 260 characters.
std::filesystem::path file_path(const std::string& name);

// Every regular file below a directory: its name relative to the directory
// (UTF-8, with '/'), and its bytes.
std::vector<std::pair<std::string, std::string>> list_files(const std::string& directory);

// Removes a directory and everything in it, if it is there. On Windows the
// directory of a child that has just ended can be refused for a moment.
void remove_directory(const std::string& path);

// program is an absolute path; args are the arguments after the program's name.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args, const ProgramOptions& options);

}  // namespace test_support
