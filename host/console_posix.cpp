// The POSIX side of the command line and standard output: the arguments as
// the system gives them, and the bytes as they are.
#include <cstdio>

#include "host/console.hpp"

namespace host {

std::vector<std::string> command_line(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void write_standard_output(std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace host
