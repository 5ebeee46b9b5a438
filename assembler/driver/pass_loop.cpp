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

std::uint32_t run_pass(std::uint8_t pass) {
    reset_pass_state();
    state.pass_number = pass;
    // Room for a label every 64 bytes of the root text, so that the road
    // seldom grows by copying; capacity that is never written takes no
    // memory.
    if (pass == 1) state.label_road.steps.reserve(state.sources.texts[0].size() / 64);
    if (pass == 2) start_road_walk();

    for (;;) {
        // Start of a line.
        state.line_start = state.source_cursor;
        state.line_address = state.location_counter;
        state.label_defined = 0;
        switch (classify_line(*state.source_cursor)) {
            case END_OF_TEXT:
                if (!leave_included_file()) goto pass_over;
                continue;
            case EMPTY_LINE:
            case COMMENT_LINE:
                break;
            case CONTROL_LINE:
                if (state.conditional.condition_on) {
                    std::int16_t result = process_control_line();
                    if (result == CONTROL_MOVED) continue;
                    if (result == CONTROL_INVALID) report_error(ERROR_UNUSED_CONTROL_LINE);
                }
                break;
            case LABEL_LINE:
                if (pass == 1 && state.conditional.condition_on) {
                    std::uint16_t value = static_cast<std::uint16_t>(state.line_address + state.disp_offset);
                    SymbolKind kind = state.line_number == state.output.global_pending_line ? SYMBOL_GLOBAL : SYMBOL_LABEL;
                    if (lookup_symbol(LOOKUP_DEFINE, value, kind) == LOOKUP_OK) {
                        state.label_defined = 1;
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
                [[fallthrough]];
            case INDENTED_LINE: {
                char c = skip_blanks();
                if (c == '\r' || c == ';') break;
                std::uint8_t row = find_mnemonic();
                if (row != MNEMONIC_NOT_FOUND) {
                    // In a false branch only ELSE and ENDIF are assembled, so that it can
                    // end, and the ENDM of an expansion, so that a block left open in a
                    // body cannot carry the expansion on into the lines after the body.
                    const std::uint8_t marker = MnemonicTable[row].base_opcode;
                    if (state.conditional.condition_on || marker == MARKER_ELSE || marker == MARKER_ENDIF ||
                        (marker == MARKER_ENDM && state.macros.in_macro))
                        MnemonicTable[row].routine();
                } else if (state.conditional.condition_on) {
                    if (expand_macro_call() == 0) continue;
                    report_error(ERROR_BAD_COMMAND);
                }
                break;
            }
        }

        finish_line(LIST_CODE);
    }

pass_over:
    if (pass == 1)
        record_road_end();
    else
        check_road_end();
    platform::console_format(TEXT_PASS_LINE.c_str(), int(pass), unsigned(state.error_count));
    state.listing_file.format(TEXT_PASS_LINE.c_str(), int(pass), unsigned(state.error_count));
    if (pass == 2) platform::console_text("\n");
    state.listing_file.put('\n');
    return state.error_count;
}

}  // namespace

std::uint32_t run_first_pass() { return run_pass(1); }
std::uint32_t run_second_pass() { return run_pass(2); }

}  // namespace orbasm
