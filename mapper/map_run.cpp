/*
 * Runs the engine's two passes over one source with a recorder attached, then writes the recorded
 * map and turns the outcome into an exit status. The engine's state is global, so run_orbmap
 * resets it before assemble attaches the recorder, which must stay alive while the passes run. A
 * map is written only when the run ends with no errors.
 */
#include "map_run.hpp"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "directives/source_files.hpp"
#include "driver/pass_loop.hpp"
#include "map_recorder.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "scan/assembly_state.hpp"
#include "scan/messages.hpp"

namespace orbmap {
namespace {

using orbasm::state;

constexpr const char* USAGE =
    "usage: orbmap SOURCE[.a80] [MAP]\n"
    "Assembles SOURCE as orbasm does and writes its address map to MAP\n"
    "(default: the source's name with the extension .orbmap). No other file is written.\n";

// Exit statuses keep only 8 bits on POSIX, where 256 errors would read as 0, success; 300 errors
// give 255.
int error_status(unsigned errors) { return errors > 255 ? 255 : static_cast<int>(errors); }

// Why a file could not be written, in words.
std::string failure_text(int error_number) {
    // Tested first, as strerror only knows the system's error numbers.
    if (error_number == orbasm::platform::ERROR_OUTPUT_IS_INPUT) return "it is a source of the run";
    return std::strerror(error_number);
}

bool write_map(const std::string& name, const std::string& text) {
    orbasm::platform::OutputFile file;
    // A failure to create or to commit ends in the same message below.
    if (file.create(name)) {
        file.write(text.data(), text.size());
        if (file.commit()) return true;
    }
    std::fprintf(stderr, "orbmap: %s cannot be written: %s\n", name.c_str(), failure_text(file.error()).c_str());
    return false;
}

// The passes with the recorder watching: the error count of the run.
unsigned assemble(std::string& name, MapRecorder& recorder) {
    // Attached before loading, so that the recorder hears of the root source, file 0, too.
    state.observer = &recorder;
    state.object_memory.resize(orbasm::OBJECT_MEMORY_SIZE);
    if (orbasm::load_source_file(name, 0) != 0) return 1;
    state.sources.root_loaded = true;
    orbasm::init_assembly();
    if (orbasm::run_first_pass() == 0) orbasm::run_second_pass();
    return state.error_count;
}

}  // namespace

int run_orbmap(int argc, char** argv) {
    const std::vector<std::string> arguments = orbasm::platform::command_line_arguments(argc, argv);
    // This list includes the program's name, so size 2 means one argument and the source is
    // arguments[1].
    if (arguments.size() == 2 && (arguments[1] == "-h" || arguments[1] == "--help")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    // A fresh engine, as orbasm starts one.
    state = orbasm::AssemblyState{};
    orbasm::platform::console_setup();
    orbasm::platform::forget_run_files();
    MapRecorder recorder;
    std::string name = arguments[1];
    unsigned errors = 0;
    try {
        errors = assemble(name, recorder);
    } catch (const orbasm::RunEnd& end) {
        orbasm::platform::console_flush();
        // An early end of the run keeps the engine's own status and writes no map.
        return end.status;
    } catch (const std::bad_alloc&) {
        orbasm::platform::console_text(orbasm::TEXT_NO_OBJECT_MEMORY.view());
        orbasm::platform::console_flush();
        return 1;
    }
    orbasm::platform::console_flush();
    state.observer = nullptr;
    if (errors != 0) return error_status(errors);
    // Built from name after the run, as assemble takes it by reference and the loader may have
    // changed it.
    const std::string map_name = arguments.size() == 3 ? arguments[2] : name + ".orbmap";
    return write_map(map_name, recorder.map_text()) ? 0 : 1;
}

}  // namespace orbmap
