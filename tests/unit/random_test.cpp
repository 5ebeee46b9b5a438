// The pseudo-random generator and the bytes of DEFR, in process: the draws
// of the linear congruential generator, and DEFR's bytes from a given
// address and fragment index, which nothing drawn before may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "directives/data.hpp"
#include "scan/assembly_state.hpp"

namespace {

using orbasm::state;

TEST(Random, DrawsFollowTheGenerator) {
    state = orbasm::AssemblyState{};
    // From state 1: the sequence the same generator is known by.
    const std::uint16_t from_one[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (std::uint16_t expected : from_one) EXPECT_EQ(orbasm::draw_random(), expected);

    orbasm::seed_random(0);
    EXPECT_EQ(orbasm::draw_random(), 38);  // 2531011 >> 16
    EXPECT_EQ(state.random_state, 2531011u);

    orbasm::seed_random(1);
    EXPECT_EQ(orbasm::random_below(17), 41 % 17);
    EXPECT_EQ(orbasm::random_below(255), 18467 % 255);
    EXPECT_EQ(orbasm::random_below(1), 0);

    // Bit 15 never comes out.
    std::uint16_t highest = 0;
    for (int i = 0; i < 100000; ++i) highest = std::max(highest, orbasm::draw_random());
    EXPECT_EQ(highest, 32767);
}

// DEFR n at address, with the fragment index given, in pass 2: its bytes.
std::vector<std::uint8_t> defr(std::uint16_t address, std::uint16_t index, unsigned count) {
    if (state.object_memory.size() != orbasm::OBJECT_MEMORY_SIZE) state.object_memory.assign(orbasm::OBJECT_MEMORY_SIZE, 0);
    state.pass_number = 2;
    state.location_counter = address;
    state.line_address = address;
    state.org_address = address;
    state.defr_index = index;
    const orbasm::SourceText text = orbasm::SourceText::of(" " + std::to_string(count));
    state.source_cursor = text.begin();
    const std::uint32_t errors_before = state.error_count;
    orbasm::handle_defr();
    EXPECT_EQ(state.error_count, errors_before);  // done, no error reported
    state.source_cursor = nullptr;
    return {state.object_memory.begin() + address, state.object_memory.begin() + address + count};
}

std::uint32_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t h = 0x811C9DC5u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x01000193u;
    return h;
}

TEST(Random, DefrBytesFromAddressAndIndex) {
    state = orbasm::AssemblyState{};
    const std::vector<std::uint8_t> expected = {
        0xCB, 0x47, 0x7E, 0x51, 0x11, 0x89, 0x58, 0xCD, 0x07, 0x65, 0xCB, 0x03, 0x31, 0xC9, 0x02, 0x00,
        0xCB, 0x69, 0x1B, 0x31, 0x7D, 0x83, 0x6F, 0xCD, 0x58, 0x2F, 0xAF, 0xC9, 0xDD, 0x7E, 0x03, 0xB7,
    };
    EXPECT_EQ(defr(0x8000, 4, 32), expected);
    EXPECT_EQ(state.defr_index, 52);
    EXPECT_EQ(state.random_state, 4104118638u);

    // Whatever was drawn before, the same address and index give the same bytes.
    state.random_state = 12345;
    EXPECT_EQ(defr(0x8000, 4, 32), expected);

    // A long run passes through every fragment.
    EXPECT_EQ(fnv1a(defr(0x4000, 4, 4096)), 0xDFB04F5Fu);
    EXPECT_EQ(state.defr_index, 60);

    // DEFR 0 emits nothing and still reseeds from its address.
    defr(0x1234, 4, 0);
    EXPECT_EQ(state.random_state, 0x1234u);
    EXPECT_EQ(state.defr_index, 4);
}

// Pass 1 counts the bytes and walks the fragments exactly as pass 2 does.
TEST(Random, DefrWalksAlikeInBothPasses) {
    state = orbasm::AssemblyState{};
    defr(0x6000, 4, 300);
    const std::uint16_t after_pass_two = state.defr_index;

    state.pass_number = 1;
    state.location_counter = 0x6000;
    state.defr_index = 4;
    const orbasm::SourceText text = orbasm::SourceText::of(" 300");
    state.source_cursor = text.begin();
    const std::uint32_t errors_before = state.error_count;
    orbasm::handle_defr();
    EXPECT_EQ(state.error_count, errors_before);  // done, no error reported
    EXPECT_EQ(state.defr_index, after_pass_two);
    EXPECT_EQ(state.location_counter, 0x6000 + 300);
}

// One byte at a time from many addresses: every byte is the template byte
// or a value in the range its placeholder allows, and the index moves to
// the next byte, or after a fragment's last byte to the start of one.
TEST(Random, DefrValuesStayInTheirRanges) {
    state = orbasm::AssemblyState{};
    std::uint16_t index = 4;
    int seen_address_bytes = 0;
    std::uint8_t highest_small = 0, highest_byte = 0;
    bool seen[256] = {};
    for (unsigned address = 0x4000; address < 0x4000 + 20000; ++address) {
        const std::uint8_t t = orbasm::DefrTemplate[index];
        const std::uint8_t byte = defr(static_cast<std::uint16_t>(address), index, 1)[0];
        switch (t) {
            case orbasm::DEFR_SMALL:
                EXPECT_LE(byte, 16) << address;
                highest_small = std::max(highest_small, byte);
                break;
            case orbasm::DEFR_BYTE:
                EXPECT_LE(byte, 254) << address;
                highest_byte = std::max(highest_byte, byte);
                break;
            case orbasm::DEFR_ADDRESS:
                ++seen_address_bytes;
                seen[byte] = true;
                EXPECT_TRUE((byte >= 0x40 && byte <= 0x80) || (byte >= 0xC1 && byte <= 0xFE)) << address;
                break;
            default: EXPECT_EQ(byte, t) << address; break;
        }
        if ((index & 7) == 7) {
            EXPECT_EQ(state.defr_index % 8, 0);
            EXPECT_LT(state.defr_index, 128);
        } else {
            EXPECT_EQ(state.defr_index, index + 1);
        }
        index = state.defr_index;
    }
    // The ranges are reached to their ends.
    EXPECT_GT(seen_address_bytes, 1000);
    EXPECT_EQ(highest_small, 16);
    EXPECT_EQ(highest_byte, 254);
    EXPECT_TRUE(seen[0x40] && seen[0x80] && seen[0xC1] && seen[0xFE]);
}

}  // namespace
