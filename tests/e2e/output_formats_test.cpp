// The object files: plain binary, HoBeta with its header and sectors, and a
// headerless TAP block; and the blocks too long for their format.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using e2e::run;
using e2e::source;

TEST(OutputFormats, HoBetaHeaderAndSectors) {
    struct {
        std::size_t length;
        unsigned sectors;
    } cases[] = {{0, 0}, {3, 1}, {256, 1}, {257, 2}};
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"*$"};
        if (c.length) lines.push_back("*B data.bin");
        auto r = run({{"Work/Longername.a80", source(lines)}, {"data.bin", std::string(c.length, '\x7E')}},
                     {"Work/Longername.a80"});
        ASSERT_EQ(r.status, 0) << r.text();
        EXPECT_NE(r.text().find("Формат объектного кода: HoBeta\n"), std::string::npos);
        const std::string& file = r.file("Work/longername.$c");
        ASSERT_EQ(file.size(), 17 + c.sectors * 256) << c.length;
        std::string header = file.substr(0, 17);
        EXPECT_EQ(header.substr(0, 9), "longernaC");
        EXPECT_EQ(static_cast<unsigned char>(header[11]) | static_cast<unsigned char>(header[12]) << 8, c.length);
        EXPECT_EQ(header[9], 0);
        EXPECT_EQ(header[10], 0);
        EXPECT_EQ(header[13], 0);
        EXPECT_EQ(static_cast<unsigned char>(header[14]), c.sectors);
        unsigned sum = 0;
        for (int i = 0; i < 15; ++i) sum += static_cast<unsigned char>(header[i]) * 257u + unsigned(i);
        EXPECT_EQ(static_cast<unsigned char>(header[15]) | static_cast<unsigned char>(header[16]) << 8, sum & 0xFFFF);
        // The data padded to whole sectors with the (zero) bytes after it.
        EXPECT_EQ(file.substr(17), std::string(c.length, '\x7E') + std::string(c.sectors * 256 - c.length, '\0'));
    }
}

TEST(OutputFormats, HoBetaNameIsPaddedWithBlanks) {
    auto r = run({{"work/game.a80", source({"*$", "\tNOP"})}}, {"work\\game"});
    ASSERT_EQ(r.status, 0);
    // "game" and four blanks, "C", start 0, length 1, 0, one sector, checksum.
    const unsigned char expected[15] = {'g', 'a', 'm', 'e', ' ', ' ', ' ', ' ', 'C', 0, 0, 1, 0, 0, 1};
    unsigned sum = 0;
    for (int i = 0; i < 15; ++i) sum += expected[i] * 257u + unsigned(i);
    const std::string& file = r.file("work/game.$c");
    ASSERT_GE(file.size(), 17u);
    EXPECT_EQ(file.substr(0, 15), std::string(reinterpret_cast<const char*>(expected), 15));
    EXPECT_EQ(e2e::hex(file.substr(15, 2)), e2e::hex(std::string{char(sum & 0xFF), char(sum >> 8)}));
}

TEST(OutputFormats, TapBlock) {
    auto r = e2e::assemble({"*T 255", "\tEI", "\tHALT", "\tDI"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.text().find("Формат объектного кода: TAP-файл (255)\n"), std::string::npos);
    // Length 5 (flag, 3 bytes, checksum), flag FF, data, FF^FB^76^F3.
    EXPECT_EQ(e2e::hex(r.file("test.tap")), "05 00 FF FB 76 F3 81");
    auto empty = e2e::assemble({"*T #12"});
    EXPECT_EQ(e2e::hex(empty.file("test.tap")), "02 00 12 12");
}

TEST(OutputFormats, BlocksTooLongForTheirFormat) {
    struct {
        const char* format;
        std::size_t length;
        const char* file;
        const char* message;
        int status;
    } cases[] = {
        {"*$", 65280, "test.$c", nullptr, 0},
        {"*$", 65281, "test.$c", "Кодовый блок слишком длинный для формата HoBeta!\a\n", 1},
        {"*T 0", 65533, "test.tap", nullptr, 0},
        {"*T 0", 65534, "test.tap", "Кодовый блок слишком длинный для формата TAP!\a\n", 1},
    };
    for (const auto& c : cases) {
        auto r = run({{"test.a80", source({c.format, "*B data.bin"})}, {"data.bin", std::string(c.length, '\x01')}});
        EXPECT_EQ(r.status, c.status) << c.file << " " << c.length;
        EXPECT_EQ(r.has(c.file), c.status == 0) << c.file << " " << c.length;
        if (c.message) {
            EXPECT_NE(r.text().find(c.message), std::string::npos) << r.text();
        }
    }
}

TEST(OutputFormats, AnOutputThatCannotBeCreatedFailsTheRun) {
    // A directory stands where the object file would be written.
    auto r = run({{"test.a80", source({"\tNOP"})}, {"test.bin/keep", ""}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(e2e::utf8_to_cp866("Ошибка сохранения объектного кода\a\n: ")), std::string::npos) << r.err;
}

}  // namespace
