/*
 * Gives repeated runs a private working directory. The constructor makes it and writes the
 * fixtures; for each run the caller then writes input files, calls enter(), lets the run use
 * relative names, calls leave() and finally clean(). Failures to set up or change directory abort
 * the process through give_up(), while a file that cannot be opened for reading back just yields
 * no bytes.
 */
#include "scratch_dir.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzing {
namespace {

[[noreturn]] void give_up(const char* what, const std::string& path) {
    std::fprintf(stderr, "fuzz harness: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::abort();
}

std::string scratch_base() {
    if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0') return tmp;
    return "/tmp";
}

}  // namespace

std::string read_whole(const char* name) {
    std::string bytes;
    // Without O_NONBLOCK, opening a FIFO left by a run would wait for a writer.
    int fd = open(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    return bytes;
}

// Fixture names are kept as pointers and used by clean() and the destructor, so they must outlive
// this object.
ScratchDir::ScratchDir(const char* prefix, std::vector<Fixture> fixtures) : fixtures_(std::move(fixtures)) {
    std::string pattern = scratch_base() + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) give_up("cannot make", pattern);
    path_ = pattern;
    for (const Fixture& f : fixtures_) write(f.name, f.bytes.data(), f.bytes.size());
}

ScratchDir::~ScratchDir() {
    // rmdir removes only an empty directory, so the other files and then the fixtures go first.
    clean();
    for (const Fixture& f : fixtures_) unlink((path_ + "/" + f.name).c_str());
    rmdir(path_.c_str());
    if (home_fd_ >= 0) close(home_fd_);
}

void ScratchDir::write(const char* name, const void* data, std::size_t size) const {
    const std::string file = path_ + "/" + name;
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) give_up("cannot create", file);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // The :: reaches the system call, which the member write() hides; it may take fewer bytes
        // than asked, hence the loop.
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            give_up("cannot write", file);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    close(fd);
}

void ScratchDir::enter() {
    // Opened on the first call only, so later calls of leave() return to that same directory.
    if (home_fd_ < 0) home_fd_ = open(".", O_RDONLY | O_DIRECTORY);
    if (home_fd_ < 0) give_up("cannot open", ".");
    if (chdir(path_.c_str()) != 0) give_up("cannot enter", path_);
}

void ScratchDir::leave() {
    if (home_fd_ >= 0 && fchdir(home_fd_) != 0) give_up("cannot return from", path_);
}

bool ScratchDir::is_fixture(std::string_view name) const {
    for (const Fixture& f : fixtures_)
        if (name == f.name) return true;
    return false;
}

std::vector<std::string> ScratchDir::clean(std::map<std::string, std::string>* collected) const {
    std::vector<std::string> removed;
    DIR* dir = opendir(path_.c_str());
    if (dir == nullptr) give_up("cannot list", path_);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || is_fixture(name)) continue;
        const std::string file = path_ + "/" + entry->d_name;
        if (collected != nullptr) (*collected)[entry->d_name] = read_whole(file.c_str());
        unlink(file.c_str());
        // name points into the directory entry, which the next readdir may overwrite, so the list
        // keeps a copy.
        removed.emplace_back(name);
    }
    closedir(dir);
    return removed;
}

}  // namespace fuzzing
