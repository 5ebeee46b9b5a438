// The mnemonic table: every instruction and directive word with its opcodes
// and handler, the word index (a perfect hash built at compile time) and the
// lookup. It stands with the directives because it is the first layer that
// knows the handlers of both the instructions and the directives.
#pragma once

#include <cstdint>

namespace orbasm {

// A handler assembles one statement from the cursor on. It reports its own
// errors and returns nothing: whatever happened, the pass loop ends the line
// after it. (MAC leaves the cursor on the ENDM line of its body, and ENDM on
// the end of the call line, so that the loop ends those lines.)
using InstructionHandler = void (*)();

struct MnemonicEntry {
    const char* name;  // upper case, 2 to 5 letters
    std::uint8_t base_opcode;    // or the marker of a directive
    std::uint8_t second_opcode;  // of the other form, 0 when there is none
    InstructionHandler routine;
};

inline constexpr int MNEMONIC_COUNT = 85;
// Defined with exactly MNEMONIC_COUNT rows; the definition checks the count.
extern const MnemonicEntry MnemonicTable[];

// Markers in the base opcode of directive rows.
inline constexpr std::uint8_t MARKER_IF = 0xFA;
inline constexpr std::uint8_t MARKER_ENDIF = 0xFC;
inline constexpr std::uint8_t MARKER_ELSE = 0xFD;
inline constexpr std::uint8_t MARKER_ENDM = 0xFE;
inline constexpr std::uint8_t MARKER_MAC = 0xFF;

inline constexpr std::uint8_t MNEMONIC_NOT_FOUND = 0xFF;

// The row of the word at the cursor (cursor left on the end character after
// it), or MNEMONIC_NOT_FOUND (cursor back on the word). Sets current_mnemonic
// and, for a row found, the state's base and second opcode, which the
// handlers encode from.
std::uint8_t find_mnemonic();

}  // namespace orbasm
