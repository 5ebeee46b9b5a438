#include "driver/pass_loop.hpp"

#include <algorithm>
#include <functional>

#include "directives/control_lines.hpp"
#include "directives/macros.hpp"
#include "directives/mnemonic_table.hpp"
#include "directives/placement.hpp"
#include "directives/source_files.hpp"
#include "listing/listing.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/messages.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {

namespace {

// The step of pass 1's label road that defined the label line at
// line_start, searched when pass 2 has left the road: the steps are ordered
// by line once, and the search takes a logarithmic time.
[[gnu::noinline]] bool find_label_step(std::size_t& step) {
    auto& by_line = state.label_steps_by_line;
    if (by_line.empty()) {
        by_line.reserve(state.label_road.size());
        for (std::size_t i = 0; i < state.label_road.size(); ++i) by_line.emplace_back(state.label_road[i].line, i);
        std::sort(by_line.begin(), by_line.end(),
                  [](const auto& a, const auto& b) { return std::less<const char*>()(a.first, b.first); });
    }
    const auto found = std::lower_bound(by_line.begin(), by_line.end(), state.line_start,
                                        [](const auto& entry, const char* line) {
                                            return std::less<const char*>()(entry.first, line);
                                        });
    if (found == by_line.end() || found->first != state.line_start) return false;
    step = found->second;
    return true;
}

// Whether the label line at line_start, met in pass 2 where the label's
// value would be `value`, is off pass 1's road: pass 1 did not define it
// (it skipped the line), or defined it with another value (the code before
// it has another size in pass 2). Pass 2 takes the road's steps in order,
// so that a source whose passes agree costs one comparison per label.
bool label_off_road(std::uint16_t value) {
    std::size_t step = state.label_step;
    if (step >= state.label_road.size() || state.label_road[step].line != state.line_start) {
        if (!find_label_step(step)) return true;
    }
    state.label_step = step + 1;
    return state.label_road[step].value != value;
}

// Error 49 for the label that the cursor has just passed over, unless the
// line's statement is EQU or MAC, which make the name a constant or a macro
// (its address is not its value). The marker stands after the label; the
// statement is read again by the loop.
[[gnu::noinline]] void report_moved_label() {
    char* const label_end = state.source_cursor;
    bool stays_label = true;
    const char c = skip_blanks();
    if (c != '\r' && c != ';') {
        const std::uint8_t row = find_mnemonic();
        stays_label = row == MNEMONIC_NOT_FOUND ||
                      (MnemonicTable[row].routine != handle_equ && MnemonicTable[row].base_opcode != MARKER_MAC);
    }
    state.source_cursor = label_end;
    if (stays_label) report_error(ERROR_LABEL_MOVED);
}

// The two steps of the road that every label line takes, kept out of the
// pass loop so that the loop's own code stays as lean as without them.
[[gnu::noinline]] void record_label_step(std::uint16_t value) { state.label_road.push_back({state.line_start, value}); }

[[gnu::noinline]] void follow_label_step() {
    const bool off_road = label_off_road(static_cast<std::uint16_t>(state.line_address + state.disp_offset));
    skip_label();
    if (off_road) report_moved_label();
}

std::uint32_t run_pass(std::uint8_t pass) {
    reset_pass_state();
    state.pass_number = pass;
    // Room for a label every 64 bytes of the root text, so that the road
    // seldom grows by copying; capacity that is never written takes no
    // memory.
    if (pass == 1) state.label_road.reserve(state.sources.texts[0].size() / 64);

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
                } else if (pass == 2 && state.conditional.condition_on) {
                    follow_label_step();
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
