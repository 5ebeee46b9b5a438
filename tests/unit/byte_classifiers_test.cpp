// The scanners' eight-byte steps: each classifier agrees with the test of one
// byte, whatever stands beside the byte.
#include <gtest/gtest.h>

#include <cstring>

#include "scan/cursor.hpp"

namespace {

TEST(ByteClassifiers, AgreeWithTheByteTestsEverywhere) {
    using namespace orbasm;
    // The other bytes hold neighbours that could carry or borrow into this one.
    for (const int neighbour : {0x00, 0xFF, 0x7F, 0x80, int{'A'}, int{'z'}, int{'9'}, int{'\r'}}) {
    for (int position = 0; position < 8; ++position) {
        for (int value = 0; value < 256; ++value) {
            char bytes[8];
            std::memset(bytes, neighbour, sizeof bytes);
            bytes[position] = static_cast<char>(value);
            const std::uint64_t word = load_eight(bytes);
            const auto bit = [position](std::uint64_t bits) { return (bits >> (8 * position + 7)) & 1; };
            const char c = static_cast<char>(value);
            EXPECT_EQ(bit(name_char_bits(word)), is_name_char(c)) << value << " at " << position;
            EXPECT_EQ(bit(upper_letter_bits(word & 0xDFDFDFDFDFDFDFDFull)), is_letter(c)) << value << " at " << position;
            EXPECT_EQ(bit(zero_byte_bits(word)), value == 0) << value << " at " << position;
        }
    }
    }
    char text[24] = "AB_c$1#z9 rest";
    EXPECT_EQ(count_name_chars(text), 9u);
    std::memcpy(text, "LONGNAME_OF_SIXTEEN\r", 20);
    EXPECT_EQ(count_name_chars(text), 19u);
    EXPECT_EQ(find_line_end(text), text + 19);
}

}  // namespace
