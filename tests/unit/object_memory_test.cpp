// The page model and the HoBeta checksum.
#include <gtest/gtest.h>

#include "output/binary_output.hpp"
#include "output/object_memory.hpp"

namespace {

using namespace orbasm;

TEST(ObjectMemory, ImageOffsetsOfThePages) {
    struct {
        std::uint16_t address;
        std::uint8_t page;
        std::uint32_t offset;
    } cases[] = {
        {0x8000, 7, 0x8000},   // below 0xC000 the page does not matter
        {0x3FFF, 31, 0x3FFF},
        {0xC000, 0, 0xC000},
        {0xC000, 1, 0x10000},
        {0xC000, 2, 0x8000},   // page 2 is also mapped at 0x8000
        {0xC000, 3, 0x14000},
        {0xC000, 4, 0x18000},
        {0xC000, 5, 0x4000},   // page 5 is also mapped at 0x4000
        {0xC000, 6, 0x1C000},
        {0xC000, 7, 0x20000},
        {0xFFFF, 31, 0x83FFF},  // the last byte of the image
    };
    for (const auto& c : cases) EXPECT_EQ(image_offset(c.address, c.page), c.offset) << c.address << " " << int(c.page);
}

TEST(ObjectMemory, HoBetaChecksum) {
    const std::uint8_t abc[15] = {0x61, 0x62, 0x63};
    EXPECT_EQ(hobeta_checksum(abc), 0x278F);  // 257 * 294 + 105, modulo 65536
    const std::uint8_t zeros[15] = {};
    EXPECT_EQ(hobeta_checksum(zeros), 105);
    std::uint8_t ones[15];
    for (auto& b : ones) b = 0xFF;
    EXPECT_EQ(hobeta_checksum(ones), static_cast<std::uint16_t>(257u * 255u * 15u + 105u));
}

}  // namespace
