// Code page 866 texts: the program's own messages are written in the source as
// UTF-8 literals and turned into CP866 bytes at compile time, plus the table
// that shows CP866 bytes as UTF-8 on a UTF-8 terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/cp866.hpp"

namespace orbasm {

// The table lives with the host code, which shows CP866 names and texts on
// Windows; the assembler names it as its own.
using host::Cp866HighHalf;

// Writes the UTF-8 form of one CP866 byte to dst (room for three bytes) and
// returns its length.
inline std::size_t cp866_byte_to_utf8(unsigned char byte, char* dst) {
    if (byte < 0x80) {
        dst[0] = static_cast<char>(byte);
        return 1;
    }
    const char32_t cp = Cp866HighHalf[byte - 0x80];
    if (cp < 0x800) {
        dst[0] = static_cast<char>(0xC0 | (cp >> 6));
        dst[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    dst[0] = static_cast<char>(0xE0 | (cp >> 12));
    dst[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    dst[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

// A text of at most Capacity - 1 CP866 bytes, NUL-terminated, built from UTF-8.
template <std::size_t Capacity>
struct Text866 {
    char bytes[Capacity]{};
    std::size_t length = 0;

    template <std::size_t N>
    consteval Text866(const char (&utf8)[N]) {
        std::size_t i = 0;
        while (i + 1 < N) {  // the literal's own NUL is not part of the text
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            char32_t cp = 0;
            if (c < 0x80) {
                cp = c;
                i += 1;
            } else if ((c & 0xE0) == 0xC0) {
                cp = (char32_t(c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
                i += 2;
            } else if ((c & 0xF0) == 0xE0) {
                cp = (char32_t(c & 0x0F) << 12) |
                     (char32_t(static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
                     (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
                i += 3;
            } else {
                throw "character outside code page 866";
            }
            if (length + 1 >= Capacity) throw "text longer than its capacity";
            bytes[length++] = encode(cp);
        }
        bytes[length] = '\0';
    }

    constexpr const char* c_str() const { return bytes; }
    constexpr std::string_view view() const { return {bytes, length}; }

private:
    static consteval char encode(char32_t cp) {
        if (cp < 0x80) return static_cast<char>(cp);
        for (int k = 0; k < 128; ++k)
            if (Cp866HighHalf[k] == cp) return static_cast<char>(0x80 + k);
        throw "character outside code page 866";
    }
};

// Deduces the capacity from the literal: constexpr Text866 TEXT_X{"..."};
template <std::size_t N>
Text866(const char (&)[N]) -> Text866<N>;

}  // namespace orbasm
