// A scratch directory for the fuzzing harness: made once per process under
// /dev/shm (or $TMPDIR, or /tmp), entered for one run and left again, and
// emptied of everything but its fixtures after each run, so that the files
// one run writes cannot change the next.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

struct Fixture {
    const char* name;
    std::string_view bytes;
};

// The bytes of a file, read without blocking; empty when it cannot be read.
std::string read_whole(const char* name);

class ScratchDir {
public:
    // Makes the directory and writes the fixtures into it; a failure ends the
    // process, since no run could mean anything without them.
    ScratchDir(const char* prefix, std::vector<Fixture> fixtures);
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    const std::string& path() const { return path_; }

    // Writes a file into the directory (relative name).
    void write(const char* name, const void* data, std::size_t size) const;
    // Enters the directory; leave() returns to the directory of the caller.
    void enter();
    void leave();
    // Removes every entry that is not a fixture and returns their names. With
    // collected, the removed files' contents are stored there by name first.
    std::vector<std::string> clean(std::map<std::string, std::string>* collected = nullptr) const;

private:
    bool is_fixture(std::string_view name) const;

    std::string path_;
    std::vector<Fixture> fixtures_;
    int home_fd_ = -1;
};

}  // namespace fuzzing
