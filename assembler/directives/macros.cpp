#include "directives/macros.hpp"

#include "directives/control_lines.hpp"
#include "directives/mnemonic_table.hpp"
#include "listing/listing.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {
namespace {

// Records the macro named by the MAC line's label (pass 1): the label's
// record becomes a macro whose body starts at the line after the MAC line.
void record_macro(char* body) {
    const char first = *state.line_start;
    if (!is_letter(first) && first != '_') {
        report_error(ERROR_NO_LABEL);
        return;
    }
    // When the label could not be defined (it existed already, say),
    // current_symbol is some other record, which must stay as it is.
    if (!state.label_defined) return;
    state.label_road.steps.back().kind = STEP_NAME;  // the name's value is no address
    SymbolRecord* record = state.current_symbol;
    if ((record->kind & SYMBOL_KIND_MASK) == SYMBOL_GLOBAL) report_error(ERROR_GLOBAL_MACRO);
    // The body table is full: a 65th macro has nowhere to go.
    if (state.macros.macro_count >= MAX_MACROS) fatal_error(ERROR_OUT_OF_MEMORY);
    record->kind = SYMBOL_MACRO | SYMBOL_UNUSED;
    record->value = state.macros.macro_count;
    state.macros.macro_bodies[state.macros.macro_count] = body;
    ++state.macros.macro_count;
}

// The word of a body line at definition: false when it is the ENDM that ends
// the body. A body holds no macro call and no definition.
bool body_word_goes_on() {
    const char c = skip_blanks();
    if (c == '\r' || c == ';') return true;
    const std::uint8_t row = find_mnemonic();
    if (row == MNEMONIC_NOT_FOUND) {
        report_error(ERROR_LABEL_UNDEFINED);
        return true;
    }
    const std::uint8_t marker = MnemonicTable[row].base_opcode;
    if (marker == MARKER_ENDM) return false;
    if (marker == MARKER_MAC) report_error(ERROR_DEFINITION_IN_MACRO);
    return true;
}

// Passes over the body of a definition up to its ENDM, listing its lines;
// only control lines are obeyed. The cursor is left on the ENDM line.
void scan_body() {
    for (;;) {
        switch (start_line()) {
            case END_OF_TEXT:
                fatal_error(ERROR_MACRO_NOT_ENDED);
            case CONTROL_LINE:
                if (obey_control_line()) continue;
                break;
            case EMPTY_LINE:
            case COMMENT_LINE:
                break;
            case LABEL_LINE:
                report_error(ERROR_LABEL_IN_MACRO);
                skip_identifier();
                [[fallthrough]];
            case INDENTED_LINE:
                if (!body_word_goes_on()) return;
                break;
        }
        finish_line(LIST_TEXT);
    }
}

}  // namespace

// handle_mac: NAME MAC — the lines up to ENDM become the macro NAME, "PRINTAT MAC"
void handle_mac() {
    // The line after the MAC line is where the body begins.
    char* line_end = state.source_cursor;
    while (*line_end != '\r') ++line_end;
    char* body = line_end + 1;
    if (*body == '\n') ++body;
    if (state.pass_number == 1) record_macro(body);
    finish_line(LIST_CODE);
    scan_body();
}

// handle_endm: ENDM — the end of a macro body; reading goes back to the line after the call, "ENDM"
void handle_endm() {
    if (!state.macros.in_macro) {
        report_error(ERROR_ENDM_WITHOUT_MAC);
        return;
    }
    skip_to_next_line();
    write_listing_line(state.line_number, LIST_TEXT);
    // The pass loop now ends the call line once more: it moves to the line
    // after the call, whose number follows the call's, and lists nothing,
    // since the call line was listed by the call.
    state.line_start = state.source_cursor = state.macros.macro_return_cursor;
    state.listing.listing_skip_next = true;
    state.line_number = state.macros.macro_return_line;
    state.macros.in_macro = false;
}

// expand_macro_call: a statement word that names a macro, "PRINTAT 5,6"
bool expand_macro_call() {
    std::uint16_t macro_number = 0;
    // Every false return is followed by the caller's error 19, so that some
    // lines report two errors: a label called (17) or a word that does not
    // begin with a letter (38), which the lookup reports, a malformed
    // argument (12) and an eleventh argument (15), each then 19. A name
    // that the table does not know yet is 19 alone.
    if (lookup_symbol(LOOKUP_REFER, macro_number, SYMBOL_MACRO) != LookupStatus::OK) return false;
    if (macro_number >= MAX_MACROS || state.macros.macro_bodies[macro_number] == nullptr) return false;
    if (state.macros.in_macro) fatal_error(ERROR_NESTED_MACRO);

    // The arguments bind =0 to =9; in pass 1 each of them is 0.
    skip_blanks();
    int given = 0;
    while (!is_end_char(*state.source_cursor)) {
        if (given == MACRO_PARAMETERS) {
            report_error(ERROR_TOO_MANY_PARAMS);
            return false;
        }
        std::uint16_t value = 0;
        if (evaluate_operand(value) != 0) return false;
        state.macros.macro_params[static_cast<std::size_t>(given)] = value;
        state.macros.macro_param_set[static_cast<std::size_t>(given)] = 1;
        ++given;
        skip_to_next_operand();
    }
    for (int n = given; n < MACRO_PARAMETERS; ++n) state.macros.macro_param_set[static_cast<std::size_t>(n)] = 0;

    // The CR of the call line: from there the line after the call is reached.
    char* line_end = state.source_cursor;
    while (*line_end != '\r') ++line_end;
    skip_to_next_line();
    write_listing_line(state.line_number, LIST_MACRO_CALL);
    state.macros.macro_return_line = state.line_number;
    state.macros.macro_return_cursor = line_end;

    state.source_cursor = state.macros.macro_bodies[macro_number];
    state.macros.in_macro = true;
    state.line_number = MACRO_FIRST_LINE;
    return true;
}

}  // namespace orbasm
