#include "driver/run_sequence.hpp"

#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "directives/source_files.hpp"
#include "driver/pass_loop.hpp"
#include "listing/listing.hpp"
#include "listing/symbol_reports.hpp"
#include "output/binary_output.hpp"
#include "output/global_labels.hpp"
#include "output/page_blocks.hpp"
#include "output/snapshot.hpp"
#include "output/tap_output.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "scan/assembly_state.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

// The error count as an exit status: POSIX keeps eight bits, and 256 errors
// must not read as success.
int error_status(unsigned errors) { return errors > 255 ? 255 : static_cast<int>(errors); }

bool is_help_option(const std::string& argument) { return argument == "-h" || argument == "--help"; }

bool obtain_source_name(const std::vector<std::string>& arguments, std::string& name) {
    if (arguments.size() > 1) {
        name = arguments[1];
        return true;
    }
    do {
        platform::console_text(TEXT_SOURCE_PROMPT.view());
        if (!platform::read_input_line(name)) {
            platform::console_text("\n");
            return false;  // end of input: there will be no name
        }
    } while (name.empty());
    return true;
}

void write_end_of_run_reports() {
    if (state.listing.listing_on && state.error_count == 0) report_symbol_table();
    if (state.error_count != 0) state.output.start_address = 0;
    report_register_named_labels();
    if (state.crossed_count != 0) {
        platform::console_format(TEXT_CROSSED_WARNING.c_str(), unsigned(state.crossed_count));
        state.listing_file.format(TEXT_CROSSED_WARNING.c_str(), unsigned(state.crossed_count));
    }
    if (state.output.output_format < FORMAT_BLOCKS && !state.output.snapshot_requested) {
        // Computed in 32 bits: an empty program shows 4294967295 and FFFFFFFF.
        // Code whose last byte went to 0xFFFF has left the counter at 0; it
        // ends at 65535.
        const unsigned last = state.location_counter == 0 && state.wrapped_since_org
                                  ? 0xFFFFu
                                  : static_cast<unsigned>(state.location_counter) - 1u;
        state.listing_file.format(TEXT_LISTING_START_ADDRESS.c_str(), unsigned(state.org_address),
                                  unsigned(state.org_address));
        state.listing_file.format(TEXT_LISTING_END_ADDRESS.c_str(), last, last);
        platform::console_format(TEXT_CODE_BLOCK.c_str(), unsigned(state.org_address), last);
    }
    if (state.output.start_address != 0) {
        state.listing_file.format(TEXT_LISTING_RUN_ADDRESS.c_str(), unsigned(state.output.start_address),
                                  unsigned(state.output.start_address));
        platform::console_format(TEXT_CONSOLE_RUN_ADDRESS.c_str(), unsigned(state.output.start_address));
    }
}

// Every output after a clean run: the object file of each format (the rows
// are indexed by the format), then the snapshot and the global label file;
// each with its writer, the extension of its file and the message that
// reports a file it could not write.
struct OutputRow {
    bool (*write)(const OutputTarget&);
    const char* extension;
    std::string_view failure;
};
constexpr std::uint8_t OUTPUT_SNAPSHOT = FORMAT_BLOCKS + 1;
constexpr std::uint8_t OUTPUT_GLOBAL_LABELS = FORMAT_BLOCKS + 2;
constexpr OutputRow OutputTable[] = {
    {write_binary, ".bin", TEXT_OBJECT_SAVE_FAILED.view()},                // FORMAT_BINARY
    {write_hobeta, ".$c", TEXT_OBJECT_SAVE_FAILED.view()},                 // FORMAT_HOBETA
    {write_tap, ".tap", TEXT_OBJECT_SAVE_FAILED.view()},                   // FORMAT_TAP
    {write_page_blocks, PAGE_BLOCK_EXTENSION, TEXT_OBJECT_SAVE_FAILED.view()},  // FORMAT_BLOCKS: .B00 to .B63
    {write_snapshot, ".z80", TEXT_SNAPSHOT_CREATE_FAILED.view()},          // OUTPUT_SNAPSHOT
    {write_global_labels, ".sym", TEXT_GLOBALS_OPEN_FAILED.view()},        // OUTPUT_GLOBAL_LABELS
};
static_assert(std::size(OutputTable) == OUTPUT_GLOBAL_LABELS + 1);

bool write_output(std::uint8_t row, const std::string& base_name) {
    const OutputRow& output = OutputTable[row];
    return output.write(OutputTarget{base_name, output.extension, output.failure});
}

// The outputs of a clean run, in order; the first failure ends the run and
// nothing after it is written.
bool write_outputs(const std::string& base_name) {
    // A plain binary is left out when a snapshot was asked for without any
    // other format; every other format is written beside the snapshot.
    if (state.output.output_format != FORMAT_BINARY || !state.output.snapshot_requested) {
        platform::console_text(TEXT_OBJECT_FORMAT.view());
        if (!write_output(state.output.output_format, base_name)) return false;
    }
    if (state.output.snapshot_requested && !write_output(OUTPUT_SNAPSHOT, base_name)) return false;
    if (state.output.global_mode != GLOBALS_NONE && !write_output(OUTPUT_GLOBAL_LABELS, base_name)) return false;
    return true;
}

int run(int argc, char** argv) {
    platform::console_format("\n\t  %s V%s\t\n\n", ASSEMBLER_TITLE, ASSEMBLER_VERSION);
    platform::forget_run_files();

    // -h and --help show the usage; no source is read and no file written.
    const std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
    if (arguments.size() > 1 && is_help_option(arguments[1])) {
        platform::console_text(TEXT_USAGE.view());
        return 0;
    }

    state.object_memory.resize(OBJECT_MEMORY_SIZE);

    std::string name;
    if (!obtain_source_name(arguments, name)) return 1;
    if (load_source_file(name, 0) != 0) return 1;
    state.sources.root_loaded = true;

    if (!state.listing_file.create(name + ".lst")) {
        platform::console_system_error(TEXT_LISTING_OPEN_FAILED.view(), state.listing_file.error());
        return 1;
    }
    state.listing_file.format(" %s V%s\n\n", ASSEMBLER_TITLE, ASSEMBLER_VERSION);

    init_assembly();
    if (run_first_pass() == 0) run_second_pass();
    write_end_of_run_reports();
    const bool listed = close_listing();

    if (state.error_count != 0) {
        platform::wait_for_key_after_errors();
        return error_status(state.error_count);
    }
    // A listing that could not be written in full fails the run like an output.
    return listed && write_outputs(name) ? 0 : 1;
}

}  // namespace

int run_orbasm(int argc, char** argv) {
    // Every run starts from the state of a fresh process, so that one process
    // can assemble more than once (the tests and the fuzzing harness do). The
    // memory image keeps its allocation: init_assembly zeroes it before pass 1.
    std::vector<std::uint8_t> memory = std::move(state.object_memory);
    state = AssemblyState{};
    state.object_memory = std::move(memory);
    platform::console_setup();
    int status;
    try {
        status = run(argc, argv);
    } catch (const RunEnd& end) {
        // A fatal error: the listing is kept as far as it got.
        close_listing();
        status = end.status;
    } catch (const std::bad_alloc&) {
        platform::console_text(TEXT_NO_OBJECT_MEMORY.view());
        status = 1;
    }
    platform::console_flush();
    return status;
}

}  // namespace orbasm
