// The listing line: address, object bytes, file and line number and the text
// of one source line of pass 2, shaped by the listing switches.
#pragma once

#include <cstdint>

#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"

namespace orbasm {

// What a listing line shows besides the source text.
enum ListingKind : std::uint8_t {
    LIST_CODE,        // a line of the pass loop: its address and the bytes it emitted
    LIST_MACRO_CALL,  // a macro call, listed before its expansion
    LIST_TEXT,        // a line without code of its own
};

// Lists the line that begins at line_start (callers have moved the cursor to
// the next line already).
void write_listing_line(std::uint16_t line_number, ListingKind kind);

// Ends the current line: the cursor moves to the next line, the line is
// listed (pass 2) with the given kind, and the line number advances. The
// pass loop, the include line, the MAC line and the lines of its body end
// their lines with it.
inline void finish_line(ListingKind kind) {
    skip_to_next_line();
    if (state.pass_number == 2) write_listing_line(state.line_number, kind);
    ++state.line_number;
}

// The separator of the E control line: 72 hyphens and a line end.
void write_listing_separator();

// Closes the listing, which is kept as far as it got. A listing that could not
// be written in full is reported on standard error; returns false then.
bool close_listing();

}  // namespace orbasm
