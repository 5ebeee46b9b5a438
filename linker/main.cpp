// Entry point of vexbind: runs the link on the command line and writes the
// collected console text to standard output at the end.
#include <exception>
#include <string>
#include <vector>

#include "link_run.hpp"
#include "messages.hpp"
#include "platform_files.hpp"

int main(int argc, char** argv) {
    vexbind::Console console;
    int status = vexbind::EXIT_FAILED;
    try {
        const std::vector<std::string> arguments = vexbind::command_line_arguments(argc, argv);
        status = vexbind::run_link(arguments, console);
    } catch (const std::exception&) {
        status = vexbind::EXIT_FAILED;
    }
    vexbind::write_standard_output(console.text());
    return status;
}
