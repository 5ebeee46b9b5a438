/*
 * Moves the shared cursor to the next line or operand.
 */
#include "scan/cursor.hpp"

#include "scan/assembly_state.hpp"

namespace orbasm {

char* skip_to_next_line() {
    char* p = find_line_end(state.source_cursor);  // every text ends with CR, LF, NUL
    state.line_end = p;
    ++p;
    // A lone CR ends a line too; after the last CR this read still meets the text's own LF.
    if (*p == '\n') ++p;
    state.source_cursor = p;
    return p;
}

std::int16_t skip_to_next_operand() {
    char* p = state.source_cursor;
    while (*p != ',' && *p != '\r' && *p != ';') ++p;
    if (*p == ',') {
        state.source_cursor = p + 1;
        skip_blanks();
        return 0;
    }
    state.source_cursor = p;
    return 1;
}

}  // namespace orbasm
