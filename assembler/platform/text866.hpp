// Code page 866 texts: the program's own messages are written in the source as
// UTF-8 literals and turned into CP866 bytes at compile time, plus the table
// that shows CP866 bytes as UTF-8 on a UTF-8 terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbasm {

// Unicode code points of the CP866 bytes 0x80 to 0xFF.
inline constexpr char32_t Cp866HighHalf[128] = {
    // 0x80 to 0x9F: capital Cyrillic letters А to Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0 to 0xAF: small letters а to п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0 to 0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0 to 0xEF: small letters р to я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0 to 0xFF
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
static_assert(sizeof(Cp866HighHalf) / sizeof(Cp866HighHalf[0]) == 128);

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
