#include "directives/control_lines.hpp"

#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "directives/source_files.hpp"
#include "listing/listing.hpp"
#include "output/object_memory.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

// C+, C-, D+, ... : the byte after the letter must be '+' or '-'.
ControlStatus set_switch(bool& listing_switch) {
    char sign = state.source_cursor[1];
    if (sign != '+' && sign != '-') return ControlStatus::INVALID;
    listing_switch = sign == '+';
    return ControlStatus::DONE;
}

// *G marks the label of the next line global, *GA makes every symbol global.
ControlStatus control_globals() {
    if (state.source_cursor[1] == 'A') {
        state.output.global_mode = GLOBALS_ALL;
    } else if (state.output.global_mode != GLOBALS_ALL) {
        state.output.global_mode = GLOBALS_MARKED;
        state.output.global_pending_line = static_cast<std::uint16_t>(state.line_number + 1);
    }
    return ControlStatus::DONE;
}

// *Z80: a snapshot as well as the object file. A Z followed by anything
// else is a malformed line like any other.
ControlStatus control_snapshot() {
    if (state.source_cursor[1] != '8' || state.source_cursor[2] != '0') return ControlStatus::INVALID;
    state.output.snapshot_requested = true;
    return ControlStatus::DONE;
}

// *H text: the text on the console, in pass 1.
ControlStatus control_message() {
    if (state.pass_number != 1) return ControlStatus::DONE;
    const char* p = state.source_cursor + 1;
    if (*p == ' ') ++p;
    const char* end = p;
    while (static_cast<unsigned char>(*end) >= 0x20) ++end;
    platform::console_source(std::string_view(p, static_cast<std::size_t>(end - p)));
    platform::console_text("\n");
    return ControlStatus::DONE;
}

// *Pn: page n (hexadecimal) at 0xC000 and above.
ControlStatus control_page() {
    ++state.source_cursor;
    if (is_end_char(*state.source_cursor)) return ControlStatus::INVALID;
    std::uint16_t page = parse_hex();
    if (!is_end_char(*state.source_cursor) || page >= 32) return ControlStatus::INVALID;
    // The snapshot holds every page selected so far: a later, lower page
    // never drops a page that already holds code.
    if (page >= 8 && state.output.snapshot_pages < 16) state.output.snapshot_pages = 16;
    if (page >= 16) state.output.snapshot_pages = 32;
    state.current_page = static_cast<std::uint8_t>(page);
    return ControlStatus::DONE;
}

// *S: a pause in pass 1, until a character is read or input ends.
ControlStatus control_pause() {
    if (state.pass_number != 1) return ControlStatus::DONE;
    platform::console_text(TEXT_PAUSE.view());
    platform::wait_for_character();
    platform::console_text("\r");
    return ControlStatus::DONE;
}

// *T n: the TAP format with flag byte n.
ControlStatus control_tap() {
    ++state.source_cursor;
    skip_blanks();
    state.output.output_format = FORMAT_TAP;
    std::uint16_t flag = 0;
    if (parse_primary(flag) != PrimaryStatus::OK || flag > 255) {
        report_error(ERROR_BYTE_EXPECTED);
        return ControlStatus::INVALID;
    }
    state.output.tap_flag = flag;
    return ControlStatus::DONE;
}

// The file name of a *B line: after the B and any blanks, the run of bytes
// above 0x20 other than ';' and ','. The cursor is left after it.
std::string_view binary_name() {
    ++state.source_cursor;
    skip_blanks();
    const char* name_start = state.source_cursor;
    while (static_cast<unsigned char>(*state.source_cursor) > 0x20 && *state.source_cursor != ';' &&
           *state.source_cursor != ',')
        ++state.source_cursor;
    return std::string_view(name_start, static_cast<std::size_t>(state.source_cursor - name_start));
}

void record_binary(std::string_view name, std::uint16_t length) {
    state.binary_names[state.binary_index] = name;
    state.binary_lengths[state.binary_index++] = length;
    state.binary_recorded = state.binary_index;
}

// Pass 2 at a *B line: the bytes were placed in pass 1, so it only moves
// past them. A line that pass 1 did not take (a condition or a macro
// argument that differs between the passes) has no record, or another
// file's: nothing was loaded for it.
void pass_recorded_binary(std::string_view written) {
    if (state.binary_index >= state.binary_recorded || state.binary_names[state.binary_index] != written)
        fatal_error(ERROR_NO_ROOM_FOR_BINARY);
    const std::uint16_t length = state.binary_lengths[state.binary_index];
    if (state.observer != nullptr && length != 0) state.observer->bytes_placed(state.location_counter, length);
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + length);
    ++state.binary_index;
}

// The skip count and the length after the name, both optional and forced:
// they must be known in pass 1.
void binary_operands(std::uint16_t& skip, std::uint16_t& length) {
    if (skip_to_next_operand() != 0) return;
    if (*state.source_cursor != ',') {
        if (evaluate_forced(skip) != EvalStatus::OK) fatal_error(ERROR_DEFINED_LATER);
    }
    if (skip_to_next_operand() == 0) {
        if (evaluate_forced(length) != EvalStatus::OK) fatal_error(ERROR_DEFINED_LATER);
    }
}

// Opens the binary file and returns its length; a file that cannot be opened
// or measured is fatal.
long long open_binary(platform::InputFile& file, const std::string& name) {
    const long long length = file.open(name) ? file.length() : -1;
    if (length < 0) {
        platform::console_system_error(TEXT_BINARY_OPEN_FAILED.view(), file.error());
        fatal_error(ERROR_FILE_OPEN);
    }
    return length;
}

// Reads length bytes of the file to the location counter as emit_byte would
// place them: the flat image below 0xC000, the selected page from 0xC000 on.
// A file shorter than that leaves the rest of the image as it was.
void read_into_image(platform::InputFile& file, long long length) {
    std::uint16_t address = state.location_counter;
    long long remaining = length;
    while (remaining > 0) {
        std::uint32_t run = address < 0xC000 ? 0xC000u - address : 0x10000u - address;
        if (run > remaining) run = static_cast<std::uint32_t>(remaining);
        std::size_t got = file.read(&state.object_memory[image_offset(address, state.current_page)], run);
        address = static_cast<std::uint16_t>(address + run);
        remaining -= run;
        if (got < run) break;
    }
}

// *B name[,skip][,length]: the bytes of a binary file at the location counter.
ControlStatus control_binary() {
    if (state.macros.in_macro) fatal_error(ERROR_FILE_IN_MACRO);
    const std::string_view written = binary_name();
    if (state.pass_number == 2) {
        pass_recorded_binary(written);
        return ControlStatus::DONE;
    }
    const std::string name(written);
    std::uint16_t skip = 0;
    std::uint16_t length_operand = 0;
    binary_operands(skip, length_operand);
    if (state.binary_index >= MAX_BINARY_INCLUDES) fatal_error(ERROR_NO_ROOM_FOR_BINARY);

    platform::InputFile file;
    const long long file_length = open_binary(file, name);
    if (file_length == 0) {
        platform::console_text(TEXT_EMPTY_FILE.view());
        record_binary(written, 0);
        return ControlStatus::DONE;
    }
    // With a skip count and no length, the bytes after the skipped part are
    // taken, so that every counted byte is written.
    long long length = length_operand != 0 ? length_operand
                                            : (file_length > skip ? file_length - skip : 0);
    // After a byte at 0xFFFF the counter stands at 0 again, but there is no
    // room left: the bytes would land on the start of the image.
    if (state.location_counter + length > 65535 || (state.wrapped_since_org && length > 0))
        fatal_error(ERROR_NO_ROOM_FOR_BINARY);
    record_binary(written, static_cast<std::uint16_t>(length));

    if (skip != 0) {
        std::unique_ptr<char[]> discard(new (std::nothrow) char[skip]);
        if (!discard) fatal_error(ERROR_NO_ROOM_FOR_BINARY);
        file.read(discard.get(), skip);
    }
    read_into_image(file, length);
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + length);
    return ControlStatus::DONE;
}

// The commands without operands of their own, and the listing switches.
ControlStatus control_hobeta() {
    state.output.output_format = FORMAT_HOBETA;
    return ControlStatus::DONE;
}

ControlStatus control_blocks() {
    state.output.output_format = FORMAT_BLOCKS;
    return ControlStatus::DONE;
}

// *E: a separator line in the listing in place of this line.
ControlStatus control_separator() {
    state.listing.listing_skip_next = true;
    if (state.pass_number == 2) write_listing_separator();
    return ControlStatus::DONE;
}

ControlStatus control_include() {
    include_source_file();
    return ControlStatus::MOVED;
}

ControlStatus control_code_column() { return set_switch(state.listing.listing_code); }
ControlStatus control_decimal() { return set_switch(state.listing.listing_decimal); }
ControlStatus control_listing() { return set_switch(state.listing.listing_on); }
ControlStatus control_macro_lines() { return set_switch(state.listing.listing_macros); }

}  // namespace

// Columns: the command byte after the '*', its handler.
constexpr ControlLineEntry ControlLineTable[] = {
    {'$', control_hobeta},       // HoBeta object file
    {'B', control_binary},       // B name,skip,length: a binary file's bytes
    {'C', control_code_column},  // C+ / C-: the listing's code column
    {'D', control_decimal},      // D+ / D-: decimal listing addresses
    {'E', control_separator},    // a separator line in the listing
    {'F', control_include},      // F name: include a source file
    {'G', control_globals},      // G, GA: global labels
    {'H', control_message},      // H text: a console message
    {'L', control_listing},      // L+ / L-: the listing
    {'M', control_macro_lines},  // M+ / M-: the lines of macro expansions
    {'O', control_blocks},       // one object file per code block
    {'P', control_page},         // Pn: the page at 0xC000
    {'S', control_pause},        // a pause
    {'T', control_tap},          // T n: TAP object file with flag n
    {'Z', control_snapshot},     // Z80: a snapshot as well
};
static_assert(std::size(ControlLineTable) == CONTROL_LINE_COUNT);

ControlStatus process_control_line() {
    ++state.source_cursor;  // on the command letter
    const char command = *state.source_cursor;
    for (const ControlLineEntry& entry : ControlLineTable)
        if (entry.command == command) return entry.routine();
    return ControlStatus::INVALID;
}

bool obey_control_line() {
    const ControlStatus status = process_control_line();
    if (status == ControlStatus::INVALID) report_error(ERROR_UNUSED_CONTROL_LINE);
    return status == ControlStatus::MOVED;
}

}  // namespace orbasm
