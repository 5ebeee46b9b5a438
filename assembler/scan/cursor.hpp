// Cursor helpers: the small movements of the shared source cursor over blanks,
// to the next line, to the next operand and over a name, the character
// classes that every scanner uses, and the class of a line by its first byte.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "scan/assembly_state.hpp"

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

// The eight bytes at p as one number, the first byte lowest (p lies in a
// source text, whose padding makes the bytes readable).
inline std::uint64_t load_eight(const char* p) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i, bytes >>= 8) swapped = swapped << 8 | (bytes & 0xFF);
        bytes = swapped;
    }
    return bytes;
}

// One in every byte, and bit 7 of every byte, of an eight-byte number.
inline constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101ull;
inline constexpr std::uint64_t BYTE_HIGH_BITS = 0x8080808080808080ull;
// Every bit but bit 5 of every byte: and-ed with eight ASCII letters, it
// makes them upper case.
inline constexpr std::uint64_t CASE_FOLD_MASK = 0xDFDFDFDFDFDFDFDFull;

// Bit 7 of each byte of the result is set where that byte of bytes is zero.
inline constexpr std::uint64_t zero_byte_bits(std::uint64_t bytes) {
    constexpr std::uint64_t LOW = ~BYTE_HIGH_BITS;
    return ~(((bytes & LOW) + LOW) | bytes | LOW);
}

// Bit 7 of each byte of the result is set where that byte of bytes lies from
// first to last (ASCII characters both).
inline constexpr std::uint64_t byte_range_bits(std::uint64_t bytes, char first, char last) {
    const std::uint64_t low = bytes & ~BYTE_HIGH_BITS;  // each byte 0 to 0x7F: the sums carry into no neighbour
    const std::uint64_t from_first = low + (0x80 - first) * EVERY_BYTE;
    const std::uint64_t beyond_last = low + (0x80 - last - 1) * EVERY_BYTE;
    return from_first & ~beyond_last & ~bytes & BYTE_HIGH_BITS;
}

// Bit 7 of each byte of the result is set where that byte of bytes is an
// ASCII letter; bytes must already be upper case (bit 5 cleared).
inline constexpr std::uint64_t upper_letter_bits(std::uint64_t bytes) { return byte_range_bits(bytes, 'A', 'Z'); }

// Bit 7 of each byte of the result is set where that byte of bytes is a name
// character (see is_name_char).
inline constexpr std::uint64_t name_char_bits(std::uint64_t bytes) {
    return upper_letter_bits(bytes & CASE_FOLD_MASK) | byte_range_bits(bytes, '0', '9') |
           zero_byte_bits(bytes ^ ('$' * EVERY_BYTE)) | zero_byte_bits(bytes ^ ('_' * EVERY_BYTE)) |
           zero_byte_bits(bytes ^ ('#' * EVERY_BYTE));
}

// The number of name characters from p on, eight bytes at a time.
inline std::size_t count_name_chars(const char* p) {
    for (std::size_t n = 0;; n += 8)
        if (const std::uint64_t others = ~name_char_bits(load_eight(p + n)) & BYTE_HIGH_BITS; others != 0)
            return n + static_cast<std::size_t>(std::countr_zero(others) / 8);
}

// The first CR at or after p, eight bytes at a time.
inline char* find_line_end(char* p) {
    for (;; p += 8)
        if (const std::uint64_t cr = zero_byte_bits(load_eight(p) ^ ('\r' * EVERY_BYTE)); cr != 0)
            return p + std::countr_zero(cr) / 8;
}

// The kinds of line, told apart by the first byte.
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
inline constexpr std::array<LineClass, 60> LineClassTable = [] {
    std::array<LineClass, 60> table{};
    for (auto& entry : table) entry = LABEL_LINE;
    table[0x00] = END_OF_TEXT;
    table[0x09] = INDENTED_LINE;
    table[0x20] = INDENTED_LINE;
    table[0x0D] = EMPTY_LINE;
    table[0x2A] = CONTROL_LINE;  // '*'
    table[0x3B] = COMMENT_LINE;  // ';'
    return table;
}();

// The class of the line whose first byte is given.
inline LineClass classify_line(char first) {
    const unsigned char byte = static_cast<unsigned char>(first);
    return byte > 0x3B ? LABEL_LINE : LineClassTable[byte];
}

// Begins the line at the cursor: its start, its address (the location
// counter), no label defined on it yet; returns its class. The pass loop and
// the scan of a macro body begin every line with it.
inline LineClass start_line() {
    state.line_start = state.source_cursor;
    state.line_address = state.location_counter;
    state.label_defined = false;
    return classify_line(*state.source_cursor);
}

// Moves over blanks and tabs; returns the byte it stopped at.
inline char skip_blanks() {
    char* p = state.source_cursor;
    while (*p == ' ' || *p == '\t') ++p;
    state.source_cursor = p;
    return *p;
}
// Moves to the first byte after the CR (and one LF) that ends the line, and
// keeps that CR as the line's end for the listing.
char* skip_to_next_line();
// Moves to the next operand: 0 after a comma (and blanks), 1 on CR or ';'.
std::int16_t skip_to_next_operand();
// Moves over a run of name characters.
inline void skip_identifier() { state.source_cursor += count_name_chars(state.source_cursor); }

}  // namespace orbasm
