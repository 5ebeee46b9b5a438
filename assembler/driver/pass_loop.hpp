// The pass loop: both passes walk the source line by line, classify each line
// by its first byte, define labels (pass 1), dispatch the statement word to
// its handler or try it as a macro call, and list every line (pass 2).
#pragma once

#include <array>
#include <cstdint>

namespace orbasm {

enum LineClass : std::uint8_t {
    END_OF_TEXT,
    INDENTED_LINE,
    EMPTY_LINE,
    CONTROL_LINE,
    COMMENT_LINE,
    LABEL_LINE,
};

// The class of a line by its first byte, for the bytes 0x00 to 0x3B; every
// byte above is LABEL_LINE.
extern const std::array<LineClass, 60> LineClassTable;

// The class of the line whose first byte is given. The pass loop and the
// scan of a macro body classify lines with it.
inline LineClass classify_line(char first) {
    const unsigned char byte = static_cast<unsigned char>(first);
    return byte > 0x3B ? LABEL_LINE : LineClassTable[byte];
}

// Ends the current line: the cursor moves to the next line, the line is
// listed (pass 2) with the given kind, and the line number advances. The
// pass loop, the include line and the scan of a macro body end their lines
// with it.
void finish_line(char kind);

// Each returns the error count at the end of its pass.
std::uint32_t run_first_pass();
std::uint32_t run_second_pass();

}  // namespace orbasm
