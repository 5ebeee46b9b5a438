#include "driver/pass_loop.hpp"

#include "directives/control_lines.hpp"
#include "directives/macros.hpp"
#include "directives/mnemonic_table.hpp"
#include "directives/source_files.hpp"
#include "driver/label_road.hpp"
#include "listing/listing.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/messages.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {

namespace {

// The label of a label line: pass 1 defines it (in a part that it
// assembles) and records its step of the label road; pass 2 follows the
// road. Either way the cursor is left after the label.
void pass_label(std::uint8_t pass) {
    if (pass == 1 && state.conditional.condition_on) {
        std::uint16_t value = static_cast<std::uint16_t>(state.line_address + state.disp_offset);
        SymbolKind kind = state.line_number == state.output.global_pending_line ? SYMBOL_GLOBAL : SYMBOL_LABEL;
        if (lookup_symbol(LOOKUP_DEFINE, value, kind) == LookupStatus::OK) {
            state.label_defined = true;
            record_label_step(value);
        } else {
            skip_identifier();
        }
    } else if (pass == 2) {
        if (state.conditional.condition_on)
            follow_label_step();
        else
            pass_label_step();
    } else {
        skip_label();
    }
}

// The statement word after the blanks at the cursor: a handler's word, or a
// macro call. False when a call has moved the cursor into the macro's body,
// whose first line the loop starts at once.
bool assemble_statement() {
    const char c = skip_blanks();
    if (c == '\r' || c == ';') return true;
    const std::uint8_t row = find_mnemonic();
    if (row != MNEMONIC_NOT_FOUND) {
        // In a false branch only ELSE and ENDIF are assembled, so that it can
        // end, and the ENDM of an expansion, so that a block left open in a
        // body cannot carry the expansion on into the lines after the body.
        const std::uint8_t marker = MnemonicTable[row].base_opcode;
        if (state.conditional.condition_on || marker == MARKER_ELSE || marker == MARKER_ENDIF ||
            (marker == MARKER_ENDM && state.macros.in_macro))
            MnemonicTable[row].routine();
    } else if (state.conditional.condition_on) {
        if (expand_macro_call()) return false;
        report_error(ERROR_BAD_COMMAND);
    }
    return true;
}

// A line that has begun, other than the end of a text. False when the
// cursor has moved to the start of another line (an included text, a macro
// body), which the loop starts without ending this one.
bool assemble_line(LineClass line, std::uint8_t pass) {
    switch (line) {
        case END_OF_TEXT:  // the loop's own business
        case EMPTY_LINE:
        case COMMENT_LINE:
            return true;
        case CONTROL_LINE:
            return !state.conditional.condition_on || !obey_control_line();
        case LABEL_LINE:
            pass_label(pass);
            [[fallthrough]];
        case INDENTED_LINE:
            return assemble_statement();
    }
    return true;
}

// The line "pass n, errors m" on the console and in the listing.
void report_pass_end(std::uint8_t pass) {
    platform::console_format(TEXT_PASS_LINE.c_str(), int(pass), unsigned(state.error_count));
    state.listing_file.format(TEXT_PASS_LINE.c_str(), int(pass), unsigned(state.error_count));
    if (pass == 2) platform::console_text("\n");
    state.listing_file.put('\n');
}

std::uint32_t run_pass(std::uint8_t pass) {
    reset_pass_state();
    state.pass_number = pass;
    // Room for a label every 64 bytes of the root text, so that the road
    // seldom grows by copying; capacity that is never written takes no
    // memory.
    if (pass == 1) state.label_road.steps.reserve(state.sources.texts[0].size() / 64);
    if (pass == 2) start_road_walk();

    for (;;) {
        const LineClass line = start_line();
        if (line == END_OF_TEXT) {
            if (!leave_included_file()) break;
            continue;
        }
        if (assemble_line(line, pass)) finish_line(LIST_CODE);
    }

    if (pass == 1)
        record_road_end();
    else
        check_road_end();
    report_pass_end(pass);
    return state.error_count;
}

}  // namespace

std::uint32_t run_first_pass() { return run_pass(1); }
std::uint32_t run_second_pass() { return run_pass(2); }

}  // namespace orbasm
