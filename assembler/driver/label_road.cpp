#include "driver/label_road.hpp"

#include <algorithm>
#include <functional>

#include "directives/mnemonic_table.hpp"
#include "directives/placement.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {

namespace {

LabelRoad& road() { return state.label_road; }

// The step that defined the label line at line_start, searched when pass 2
// has left the road: the steps are ordered by line once, and the search
// takes a logarithmic time.
[[gnu::noinline]] bool find_step_by_line(std::size_t& step) {
    auto& by_line = road().by_line;
    if (by_line.empty()) {
        by_line.reserve(road().steps.size());
        for (std::size_t i = 0; i < road().steps.size(); ++i) by_line.emplace_back(road().steps[i].line, i);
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

// The step of the label line at line_start, if pass 1 defined it. Pass 2
// takes the steps in order, so that a source whose passes agree costs one
// comparison per label.
bool find_step(std::size_t& step) {
    step = road().next;
    if (step < road().steps.size() && road().steps[step].line == state.line_start) return true;
    return find_step_by_line(step);
}

// Pass 2 has met the step: the walk goes on after it.
void meet(std::size_t step) {
    road().next = step + 1;
    if (road().met[step] == 0) {
        road().met[step] = 1;
        ++road().met_count;
    }
}

// Whether the label at the cursor stands for its line's address, that is
// unless the statement is EQU or MAC. The cursor stays after the label.
bool label_is_address() {
    char* const label_end = state.source_cursor;
    bool address = true;
    const char c = skip_blanks();
    if (c != '\r' && c != ';') {
        const std::uint8_t row = find_mnemonic();
        address = row == MNEMONIC_NOT_FOUND ||
                  (MnemonicTable[row].routine != handle_equ && MnemonicTable[row].base_opcode != MARKER_MAC);
    }
    state.source_cursor = label_end;
    return address;
}

// A label line off the road: one error for a run of them. The error count is
// taken before the report, so that the shift that such a run leaves behind
// is put down to it at the next label line.
void off_road() {
    if (road().off_road) return;
    road().off_road = true;
    road().errors_at_label = state.error_count;
    report_error(ERROR_LABEL_MOVED);
}

// A label line on the road, met where its label would be value (page:
// where pass 2 defines it). A label that moved, or moved by another amount
// or to another page than the one before, starts a divergence; it is an
// error unless an error since the last label line explains it.
void on_road(const LabelStep& step, std::uint16_t value, std::uint8_t page) {
    road().off_road = false;
    const std::uint16_t shift = static_cast<std::uint16_t>(value - step.value);
    const std::uint16_t pages = page == step.page ? 0 : static_cast<std::uint16_t>(step.page << 8 | page);
    const bool moved = shift != 0 || pages != 0;
    if (moved && (shift != road().shift || pages != road().page_pair) && state.error_count == road().errors_at_label)
        report_error(ERROR_LABEL_MOVED);
    road().shift = shift;
    road().page_pair = pages;
    road().errors_at_label = state.error_count;
}

// Error 49 at the end of the text for the first step that pass 2 never met
// (the text it stands in was not read, an include in a part that pass 2
// skipped, say): the echo shows that label's line.
void report_unmet_step() {
    const auto first = std::find(road().met.begin(), road().met.end(), 0);
    char* const line_start = state.line_start;
    char* const cursor = state.source_cursor;
    state.line_start = state.source_cursor = const_cast<char*>(road().steps[std::size_t(first - road().met.begin())].line);
    skip_label();
    report_error(ERROR_LABEL_MOVED);
    state.line_start = line_start;
    state.source_cursor = cursor;
}

}  // namespace

void record_label_step(std::uint16_t value) {
    road().steps.push_back({state.line_start, value, page_of_definition(value), STEP_ADDRESS});
}

void record_road_end() { road().end_address = state.location_counter; }

void start_road_walk() {
    road().next = 0;
    road().met.assign(road().steps.size(), 0);
    road().met_count = 0;
    road().shift = 0;
    road().page_pair = 0;
    road().errors_at_label = state.error_count;
    road().off_road = false;
}

void follow_label_step() {
    const std::uint16_t value = static_cast<std::uint16_t>(state.line_address + state.disp_offset);
    std::size_t step = 0;
    const bool defined = find_step(step);
    skip_label();
    if (!defined) {
        if (label_is_address()) off_road();
        return;
    }
    meet(step);
    const LabelStep& recorded = road().steps[step];
    if (recorded.kind == STEP_NAME) return;
    on_road(recorded, value, recorded.kind == STEP_ADDRESS ? page_of_definition(value) : recorded.page);
}

void pass_label_step() {
    std::size_t step = 0;
    const bool defined = find_step(step);
    skip_label();
    if (!defined) return;
    meet(step);
    if (road().steps[step].kind != STEP_NAME) off_road();
}

void check_road_end() {
    // The end of the text counts as a label line: a difference that an error
    // since the last label line explains is not reported again.
    if (state.error_count != road().errors_at_label) return;
    if (road().met_count != road().steps.size()) {
        report_unmet_step();
        return;
    }
    const std::uint16_t shift = static_cast<std::uint16_t>(state.location_counter - road().end_address);
    if (shift != 0 && shift != road().shift) report_error(ERROR_LABEL_MOVED);
}

}  // namespace orbasm
