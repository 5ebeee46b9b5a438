/*
 * Runs the assembler in-process on one input and judges the outcome. assemble_bytes() stores the
 * input beside fixed files in a scratch directory, runs there, then collects and removes what is
 * left. orbasm_run_fault() looks only at the resulting status and file names. Successive runs
 * share the directory, so it has to be emptied between them.
 */
#include "orbasm_input.hpp"

#include "driver/run_sequence.hpp"
#include "platform/console.hpp"
#include "scratch_dir.hpp"

namespace fuzzing {
namespace {

constexpr const char* ROOT_NAME = "fuzz.a80";

// The included source defines a label, a constant and a macro-free line of code.
constexpr std::string_view INCLUDED_SOURCE =
    "INCLAB\tLD A,INCVAL\r\n"
    "INCVAL\tEQU 5\r\n"
    "\tDEFB 1,2,3\r\n";

constexpr std::string_view BINARY_BYTES = "\x01\x02\x03\x04\x05\x06\x07\x08\xF3\x3E\x01\xD3\xFE\xC9\x00\xFF";

ScratchDir& scratch() {
    static ScratchDir dir("orbasm-fuzz", {{"inc.a80", INCLUDED_SOURCE}, {"data.bin", BINARY_BYTES}, {"empty.bin", ""}});
    return dir;
}

}  // namespace

OrbasmRun assemble_bytes(const std::uint8_t* data, std::size_t size, bool keep_files) {
    orbasm::platform::set_console_input(false);
    orbasm::platform::set_console_output(false);
    ScratchDir& dir = scratch();
    dir.write(ROOT_NAME, data, size);
    char program[] = "orbasm";
    char root[] = "fuzz.a80";
    char* argv[] = {program, root, nullptr};
    OrbasmRun run;
    dir.enter();
    run.status = orbasm::run_orbasm(2, argv);
    dir.leave();
    // The root source is not a fixture, so it is removed and listed here along with the outputs.
    run.written = dir.clean(keep_files ? &run.files : nullptr);
    return run;
}

const char* orbasm_run_fault(const OrbasmRun& run) {
    if (run.status < 0 || run.status > 255) return "exit status out of range";
    bool listing = false;
    for (const std::string& name : run.written) {
        if (name == "fuzz.lst") {
            listing = true;
        } else if (name != ROOT_NAME && run.status >= 2) {
            // Status 1 does not limit the outputs; from 2 up, only the root source and the listing
            // may be present.
            return "a run with errors wrote an output besides the listing";
        }
    }
    if (!listing) return "no listing written";
    return nullptr;
}

}  // namespace fuzzing
