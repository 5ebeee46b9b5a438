// The page compressor of the snapshot: the compressed form of chosen pages,
// and a round trip through a decoder of the format's scheme written here.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "output/snapshot.hpp"

namespace {

using orbasm::compress_page;
using orbasm::SNAPSHOT_COMPRESSED_MAX;
using orbasm::SNAPSHOT_PAGE_SIZE;
using Bytes = std::vector<std::uint8_t>;

Bytes compress(const Bytes& page) {
    Bytes out(SNAPSHOT_COMPRESSED_MAX);
    out.resize(compress_page(page.data(), out.data()));
    return out;
}

// The decoder of the .z80 scheme: ED ED n b is n copies of b, anything else
// is itself.
Bytes decode(const Bytes& data) {
    Bytes page;
    for (std::size_t i = 0; i < data.size();) {
        if (i + 3 < data.size() && data[i] == 0xED && data[i + 1] == 0xED) {
            page.insert(page.end(), data[i + 2], data[i + 3]);
            i += 4;
        } else {
            page.push_back(data[i++]);
        }
    }
    return page;
}

// A page that begins with the given bytes and is filled with a byte that
// does not join them (0x11), so that the start of the compressed form is
// the encoding of those bytes alone.
Bytes page_starting(const Bytes& head) {
    Bytes page(SNAPSHOT_PAGE_SIZE, 0x11);
    for (std::size_t i = 0; i < head.size(); ++i) page[i] = head[i];
    return page;
}

Bytes repeat(std::size_t n, std::uint8_t b) { return Bytes(n, b); }
Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CompressPage, EncodingsOfChosenBytes) {
    struct Case {
        const char* what;
        Bytes head;     // the start of the page, then 0x11 bytes
        Bytes encoded;  // the start of the compressed form
    };
    const Case cases[] = {
        {"four equal bytes stay as they are", join(repeat(4, 7), {0x22}), {7, 7, 7, 7, 0x22}},
        {"five equal bytes make one block", join(repeat(5, 7), {0x22}), {0xED, 0xED, 5, 7, 0x22}},
        {"the byte after a single 0xED starts no run", join({0xED}, join(repeat(5, 0), {0x22})),
         {0xED, 0, 0, 0, 0, 0, 0x22}},
        {"two 0xED in a row", {0xED, 0xED, 0x22}, {0xED, 0xED, 2, 0xED, 0x22}},
        {"three 0xED in a row", {0xED, 0xED, 0xED, 0x22}, {0xED, 0xED, 2, 0xED, 0xED, 0x22}},
        {"a run of 300: blocks of 255 and 45", join(repeat(300, 9), {0x22}),
         {0xED, 0xED, 255, 9, 0xED, 0xED, 45, 9, 0x22}},
        {"a single 0xED before a different byte", {0xED, 0x22, 0x33}, {0xED, 0x22, 0x33}},
    };
    for (const auto& c : cases) {
        const Bytes out = compress(page_starting(c.head));
        ASSERT_GE(out.size(), c.encoded.size()) << c.what;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.encoded.size())), c.encoded) << c.what;
    }
}

TEST(CompressPage, WholePages) {
    // 64 blocks of 255 zeros, one of the next 63, then the last zero as itself.
    Bytes zeros_expected;
    for (int i = 0; i < 64; ++i) zeros_expected = join(zeros_expected, {0xED, 0xED, 0xFF, 0});
    zeros_expected = join(zeros_expected, {0xED, 0xED, 0x3F, 0, 0});
    EXPECT_EQ(compress(repeat(SNAPSHOT_PAGE_SIZE, 0)), zeros_expected);
    EXPECT_EQ(zeros_expected.size(), 261u);

    // A page of 0xED doubles: the buffer of twice the page is just enough.
    const Bytes eds = compress(repeat(SNAPSHOT_PAGE_SIZE, 0xED));
    EXPECT_EQ(eds.size(), SNAPSHOT_COMPRESSED_MAX);
    EXPECT_EQ(decode(eds), repeat(SNAPSHOT_PAGE_SIZE, 0xED));

    // The last byte of a page is stored as itself, even inside a run.
    const Bytes tail = compress(join(repeat(SNAPSHOT_PAGE_SIZE - 6, 1), repeat(6, 2)));
    EXPECT_EQ(Bytes(tail.end() - 5, tail.end()), Bytes({0xED, 0xED, 5, 2, 2}));
}

TEST(CompressPage, RoundTrip) {
    std::mt19937 random(12345);
    std::vector<Bytes> pages;
    Bytes noise(SNAPSHOT_PAGE_SIZE);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    pages.push_back(noise);
    // Few distinct values, many of them 0xED, in runs of every length.
    Bytes runs;
    while (runs.size() < SNAPSHOT_PAGE_SIZE) {
        const std::uint8_t values[] = {0xED, 0x00, 0xED, 0x01, 0xFF};
        const std::uint8_t b = values[random() % 5];
        runs.insert(runs.end(), 1 + random() % 300, b);
    }
    runs.resize(SNAPSHOT_PAGE_SIZE);
    pages.push_back(runs);
    // 0xED followed by runs, and alternating 0xED and other bytes.
    Bytes pattern(SNAPSHOT_PAGE_SIZE);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = (i % 7 == 0 || i % 11 == 0) ? 0xED : (i / 13) & 0xFF;
    pages.push_back(pattern);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = i % 2 ? 0xED : 0x00;
    pages.push_back(noise);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const Bytes out = compress(pages[k]);
        EXPECT_LE(out.size(), SNAPSHOT_COMPRESSED_MAX) << k;
        EXPECT_EQ(decode(out), pages[k]) << "page " << k;
    }
}

}  // namespace
