#include "map_recorder.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "scan/cursor.hpp"
#include "scan/symbol_table.hpp"

namespace orbmap {
namespace {

using orbasm::state;

std::string hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned(value));
    return text;
}

// The absolute, normalised form of a path as the engine opened it (UTF-8).
std::string absolute_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path given(std::u8string(path.begin(), path.end()));
    std::filesystem::path full = std::filesystem::absolute(given, error);
    if (error) return path;
    const std::u8string text = full.lexically_normal().u8string();
    return std::string(text.begin(), text.end());
}

// Where a displaced run executes: the fixed memory below 0xC000 is known,
// from 0xC000 on it is whatever page is mapped when the copy runs.
std::string run_page_name(std::uint16_t address, std::uint8_t page, bool displaced) {
    if (displaced && address >= 0xC000) return "*";
    return page_name(address, page);
}

// A symbol's name as the table keys it: the first two characters (one for a
// one-character name), then the tail.
std::string record_name(int bucket, const orbasm::SymbolRecord& record) {
    std::string name(1, orbasm::bucket_first_char(bucket));
    if (bucket % orbasm::SYMBOL_BUCKET_COLUMNS != orbasm::COLUMN_ONE_CHAR) name += orbasm::bucket_second_char(bucket);
    for (int i = 0; i < orbasm::NAME_TAIL_SIZE && record.name_tail[i] != '\0'; ++i) name += record.name_tail[i];
    return name;
}

// The label written at the start of a label line, cut to the characters the
// table keeps.
std::string label_at(const char* line) {
    std::string name;
    if (orbasm::is_symbol_first_char(*line)) name += *line++;
    while (orbasm::is_name_char(*line)) name += *line++;
    if (name.size() > 2 + orbasm::NAME_TAIL_SIZE) name.resize(2 + orbasm::NAME_TAIL_SIZE);
    return name;
}

// The page a label was defined on, by name, from the label lines of pass 1.
// The symbol table cannot tell it for a label that code on another page
// refers to: its record is marked crossed then.
std::map<std::string, std::uint8_t> definition_pages() {
    std::map<std::string, std::uint8_t> pages;
    for (const orbasm::LabelStep& step : state.label_road.steps)
        if (step.kind == orbasm::STEP_ADDRESS) pages.emplace(label_at(step.line), step.page);
    return pages;
}

std::string label_page_name(std::uint16_t value, std::uint8_t page) {
    if (page == orbasm::PAGE_EQU) return "equ";
    if (page == orbasm::PAGE_DISP) return run_page_name(value, 0, true);
    if (page == orbasm::PAGE_MAIN || page == orbasm::PAGE_CROSSED) return page_name(value, 0);
    return page_name(value, page);
}

}  // namespace

std::string page_name(std::uint16_t address, std::uint8_t page) {
    if (address < 0x4000) return "rom";
    if (address < 0x8000) return "5";
    if (address < 0xC000) return "2";
    return std::to_string(page);
}

void MapRecorder::source_loaded(std::uint8_t n, const std::string& path) {
    paths_[n] = absolute_path(path);
    line_starts_[n].clear();
}

std::uint8_t MapRecorder::file_holding(const char* p) const {
    for (std::size_t n = 0; n < state.sources.texts.size(); ++n) {
        const orbasm::SourceText& text = state.sources.texts[n];
        if (!text.empty() && p >= text.begin() && p <= text.end()) return static_cast<std::uint8_t>(n);
    }
    return state.file_index;
}

SourcePosition MapRecorder::position_in(std::uint8_t n, const char* p) {
    const orbasm::SourceText& text = state.sources.texts[n];
    std::vector<std::uint32_t>& starts = line_starts_[n];
    if (starts.empty()) {
        // A line ends at CR (a lone LF was made CR at loading), and one LF after it belongs to it.
        starts.push_back(0);
        const char* const begin = text.begin();
        for (const char* q = begin; q < text.end(); ++q) {
            if (*q != '\r') continue;
            if (q[1] == '\n') ++q;
            starts.push_back(static_cast<std::uint32_t>(q + 1 - begin));
        }
    }
    const auto offset = static_cast<std::uint32_t>(p - text.begin());
    const auto line = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin();
    return {n, static_cast<std::uint32_t>(line)};
}

void MapRecorder::bytes_placed(std::uint16_t address, std::uint32_t count) {
    const bool in_macro = state.macros.in_macro;
    const char* call = in_macro ? state.macros.macro_return_cursor : nullptr;
    if (state.line_start != cached_line_ || call != cached_call_) {
        cached_line_ = state.line_start;
        cached_call_ = call;
        cached_source_ = position_in(file_holding(state.line_start), state.line_start);
        // A call cannot stand in an included file's body: it is in the file being read.
        if (in_macro) cached_call_position_ = position_in(state.file_index, call);
    }
    CodeRun run{address, 0, state.current_page, state.disp_offset, cached_source_, in_macro,
                in_macro ? cached_call_position_ : SourcePosition{}};
    // A run is split where zxrun's page of the address it is stored at, or
    // of the one it runs at, changes (every 16 KB).
    std::uint32_t at = address;
    while (count > 0) {
        const std::uint32_t stored_room = 0x4000 - (at & 0x3FFF);
        const std::uint32_t run_room = 0x4000 - ((at + state.disp_offset) & 0x3FFF);
        const std::uint32_t room = stored_room < run_room ? stored_room : run_room;
        const std::uint32_t part = count < room ? count : room;
        run.address = static_cast<std::uint16_t>(at);
        run.length = part;
        add_run(run);
        at += part;
        count -= part;
    }
}

void MapRecorder::add_run(const CodeRun& run) {
    if (!runs_.empty()) {
        CodeRun& last = runs_.back();
        const auto runs_at = [](const CodeRun& r) { return (r.address + r.disp_offset) & 0xC000; };
        if (last.address + last.length == run.address && (last.address & 0xC000) == (run.address & 0xC000) &&
            runs_at(last) == runs_at(run) &&
            last.page == run.page && last.disp_offset == run.disp_offset && last.source == run.source &&
            last.in_macro == run.in_macro && last.call == run.call) {
            last.length += run.length;
            return;
        }
    }
    runs_.push_back(run);
}

std::string MapRecorder::map_text() const {
    std::string text = "orbmap 1\n";
    for (std::size_t n = 0; n < paths_.size(); ++n)
        if (!paths_[n].empty()) text += "file\t" + std::to_string(n) + "\t" + paths_[n] + "\n";
    for (const CodeRun& run : runs_) {
        const bool displaced = run.disp_offset != 0;
        const auto runs_at = static_cast<std::uint16_t>(run.address + run.disp_offset);
        text += "code\t" + hex4(run.address) + "\t" + std::to_string(run.length) + "\t" +
                page_name(run.address, run.page) + "\t" + hex4(runs_at) + "\t" +
                run_page_name(runs_at, run.page, displaced) + "\t" + std::to_string(run.source.file) + "\t" +
                std::to_string(run.source.line) + "\t" +
                (run.in_macro ? std::to_string(run.call.file) + "\t" + std::to_string(run.call.line) : "-\t-") + "\n";
    }
    const std::map<std::string, std::uint8_t> pages = definition_pages();
    state.symbols.for_each([&](int bucket, const orbasm::SymbolRecord& record) {
        const std::uint8_t kind = record.kind & orbasm::SYMBOL_KIND_MASK;
        if (kind != orbasm::SYMBOL_LABEL && kind != orbasm::SYMBOL_GLOBAL) return;
        const std::string name = record_name(bucket, record);
        std::uint8_t page = record.page;
        if (page != orbasm::PAGE_EQU) {
            const auto found = pages.find(name);
            if (found != pages.end()) page = found->second;
        }
        text += "label\t" + name + "\t" + hex4(record.value) + "\t" + label_page_name(record.value, page) + "\n";
    });
    return text;
}

}  // namespace orbmap
