// Cursor helpers: the small movements of the shared source cursor over blanks,
// to the next line, to the next operand and over a name, and the two
// character classes that every scanner uses.
#pragma once

#include <cstdint>

#include "driver/assembly_state.hpp"

namespace orbasm {

// A name character: an ASCII letter, a digit, '$', '_' or '#'.
inline constexpr bool is_name_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '$' || u == '_' ||
           u == '#';
}

// An end character: a byte of 0x20 or below, or ';'.
inline constexpr bool is_end_char(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == ';'; }

inline constexpr bool is_letter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

inline constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ASCII upper case; other bytes stay as they are.
inline constexpr char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Moves over blanks and tabs; returns the byte it stopped at.
inline char skip_blanks() {
    char* p = state.source_cursor;
    while (*p == ' ' || *p == '\t') ++p;
    state.source_cursor = p;
    return *p;
}
// Moves to the first byte after the CR (and one LF) that ends the line.
char* skip_to_next_line();
// Moves to the next operand: 0 after a comma (and blanks), 1 on CR or ';'.
std::int16_t skip_to_next_operand();
// Moves over a run of name characters.
inline void skip_identifier() {
    char* p = state.source_cursor;
    while (is_name_char(*p)) ++p;
    state.source_cursor = p;
}

}  // namespace orbasm
