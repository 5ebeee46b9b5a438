/*
 * Starts a child with fork and execv, joined to it by three pipes, and gathers its output and its
 * end into one result. The child's half changes directory, puts the pipes in place of its standard
 * streams and becomes the program; the parent's half writes the input, drains both outputs in one
 * poll loop and then reaps the child. The end of both outputs is the sign that the child is done,
 * so each side must close the pipe ends it does not use.
 */
#include "program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

std::filesystem::path file_path(const std::string& name) { return std::filesystem::path(name); }

void remove_directory(const std::string& path) { std::filesystem::remove_all(path); }

std::vector<std::pair<std::string, std::string>> list_files(const std::string& directory) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        // This test follows symbolic links, so a link to a regular file is listed with its
        // target's bytes.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.emplace_back(std::filesystem::relative(entry.path(), directory).string(), bytes.str());
    }
    return files;
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args, const ProgramOptions& options) {
    ProgramRun result;
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of words, which must not change between here and execv.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit skips the exit handlers and stream buffers copied from the parent. The parent sees
        // an ordinary exit with status 127, the same as for a failed execv.
        if (chdir(options.directory.c_str()) != 0) _exit(127);
        if (options.input != nullptr) {
            dup2(in_pipe[0], 0);
        } else {
            const int null_fd = open("/dev/null", O_RDONLY);
            dup2(null_fd, 0);
        }
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        if (options.file_size_limit >= 0) {
            // An ignored signal stays ignored across execv, so a write past the limit fails with
            // EFBIG instead of killing the child.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(options.file_size_limit), rlim_t(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(in_pipe[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of the output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(in_pipe[0]);
    if (options.input != nullptr) {
        const ssize_t ignored = write(in_pipe[1], options.input->data(), options.input->size());
        (void)ignored;
    }
    close(in_pipe[1]);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, options.timeout_seconds * 1000) <= 0) break;  // a hang fails the test instead of blocking it
        for (int i = 0; i < 2; ++i) {
            // A pipe closed with nothing left in it may report POLLHUP alone; the read then
            // returns 0 and retires it. poll skips entries whose fd is negative.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    // Outputs still open mean the loop gave up; without the kill, waitpid could block on a hung
    // child.
    if (open_count > 0) kill(pid, SIGKILL);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (open_count > 0) {
        result.status = -1;
    } else if (WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
        result.exited = true;
    } else if (WIFSIGNALED(wstatus)) {
        // A child killed by SIGKILL, signal 9, gives 137, and exited stays false.
        result.status = 128 + WTERMSIG(wstatus);
    }
    return result;
}

}  // namespace test_support
