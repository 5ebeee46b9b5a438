// Runs one command and measures it: wall-clock time and peak resident
// memory of the child process.
//
//   measure_run LOG COMMAND [ARGUMENTS...]
//
// The command reads /dev/null and writes its output and errors to LOG.
// Prints "SECONDS PEAK_KB STATUS CPU_SECONDS" on one line (STATUS 128 + n
// after signal n; CPU_SECONDS is the child's user plus system time, which
// varies less than the wall-clock time on a busy machine).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure_run LOG COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const int log = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int input = open("/dev/null", O_RDONLY);
    if (log < 0 || input < 0) {
        std::perror("measure_run");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("measure_run: fork");
        return 2;
    }
    if (child == 0) {
        dup2(input, 0);
        dup2(log, 1);
        dup2(log, 2);
        execvp(argv[2], argv + 2);
        std::perror("measure_run: exec");
        _exit(127);
    }
    int wait_status = 0;
    if (waitpid(child, &wait_status, 0) != child) {
        std::perror("measure_run: waitpid");
        return 2;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);  // the one child this process waited for
    const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %ld %d %.6f\n", elapsed.count(), static_cast<long>(usage.ru_maxrss), status, cpu);
    return 0;
}
