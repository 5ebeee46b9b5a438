// A fresh assembly state around one source text, for in-process tests of the
// scanners, the evaluator and the symbol table.
#pragma once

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
    state.sources.texts[0] = SourceText::of(text);
    state.sources.file_names[0] = "t";
    reset_pass_state();
    state.pass_number = pass;
    state.line_start = state.source_cursor;
}

// The offset of the cursor from the start of the text.
inline long cursor_offset() { return orbasm::state.source_cursor - orbasm::state.sources.texts[0].begin(); }

}  // namespace unit
