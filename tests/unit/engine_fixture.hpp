// A fresh assembly state around one source text, for in-process tests of the
// scanners, the evaluator and the symbol table.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "platform/console.hpp"
#include "scan/assembly_state.hpp"

namespace unit {

// Resets the whole state and makes text (without its line end) the root
// file's only line, with the cursor at its start, in the given pass.
inline void start_text(const std::string& text, std::uint8_t pass = 2) {
    using namespace orbasm;
    // What an earlier case left in the console's buffer goes out now, not
    // into the output that this case may capture.
    platform::console_flush();
    state = AssemblyState{};
    init_assembly();
    std::string full = text + "\r\n";
    auto buffer = std::make_unique<char[]>(full.size() + 1 + SOURCE_TEXT_PADDING);  // zeroed
    std::memcpy(buffer.get(), full.c_str(), full.size() + 1);
    state.sources.source_texts[0] = buffer.get();
    state.sources.source_sizes[0] = full.size() + 1;
    state.sources.source_storage[0] = std::move(buffer);
    state.sources.file_names[0] = "t";
    reset_pass_state();
    state.pass_number = pass;
    state.line_start = state.source_cursor;
}

// The offset of the cursor from the start of the text.
inline long cursor_offset() { return orbasm::state.source_cursor - orbasm::state.sources.source_texts[0]; }

}  // namespace unit
