// The .z80 snapshot: its header and page records byte for byte, the pages
// it holds, the files written beside it, and the runs where it cannot be
// written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.hpp"

namespace {

using e2e::run;
using e2e::source;

constexpr std::size_t PAGE = 16384;

struct PageRecord {
    unsigned number;
    std::string bytes;  // decoded
};

// The .z80 run-length scheme: ED ED n b is n copies of b.
std::string decode(const std::string& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size();) {
        if (i + 3 < data.size() && data[i] == '\xED' && data[i + 1] == '\xED') {
            out.append(static_cast<unsigned char>(data[i + 2]), data[i + 3]);
            i += 4;
        } else {
            out += data[i++];
        }
    }
    return out;
}

unsigned word(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// The page records after the 55-byte header; the records must fill the file.
std::vector<PageRecord> page_records(const std::string& file) {
    std::vector<PageRecord> records;
    std::size_t at = 55;
    while (at + 3 <= file.size()) {
        const unsigned n = word(file, at);
        EXPECT_LE(at + 3 + n, file.size());
        records.push_back({static_cast<unsigned char>(file[at + 2]), decode(file.substr(at + 3, n))});
        at += 3 + n;
    }
    EXPECT_EQ(at, file.size());
    return records;
}

std::string page_with(const std::string& head) { return head + std::string(PAGE - head.size(), '\0'); }

TEST(Snapshot, HeaderPagesAndConsoleByteForByte) {
    auto r = e2e::assemble({"\tORG #8000", "\tENT #8000", "\tDEFB 1,2,3", "*P1", "\tORG #C000", "\tDEFB #ED,#ED",
                            "\tORG #4000", "\tDEFB 0,7", "*Z80"});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_FALSE(r.has("test.bin"));  // only the snapshot was asked for
    const std::string& file = r.file("test.z80");
    ASSERT_GE(file.size(), 55u);
    EXPECT_EQ(e2e::hex(file.substr(0, 55)),
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 17 00 "
              "00 80 03 10 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    const auto records = page_records(file);
    ASSERT_EQ(records.size(), 8u);
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(records[i].number, i + 3);
        // Page 1 holds the code assembled at 0xC000 with page 1 selected;
        // pages 2 and 5 are the flat image at 0x8000 and 0x4000.
        const std::string expected = i == 1 ? page_with("\xED\xED") : i == 2 ? page_with("\1\2\3")
                                     : i == 5                     ? page_with(std::string("\0\7", 2))
                                                                  : page_with("");
        EXPECT_TRUE(records[i].bytes == expected) << "page " << i << ": " << e2e::hex(records[i].bytes.substr(0, 8));
    }
    // A page of zeros is the 261 bytes of 65 blocks and a last zero.
    EXPECT_EQ(word(file, 55), 261u);
    EXPECT_NE(r.text().find("\nCохранён дамп памяти ZX Spectrum 128:\n"
                            "P00:0     P01:2     P02:3     P03:0     P04:0     P05:2     P06:0     P07:0     \n"),
              std::string::npos)
        << r.text();
    // The word begins with a Latin C.
    EXPECT_NE(r.out.find(e2e::utf8_to_cp866("\nCохранён")), std::string::npos);
}

TEST(Snapshot, PageLinesRaiseTheNumberOfPages) {
    struct {
        std::vector<std::string> pages;
        std::size_t records;
        const char* machine;
    } cases[] = {
        {{"*P7"}, 8, "128"},
        {{"*P8"}, 16, "256"},
        {{"*P1F"}, 32, "512"},
        {{"*P1F", "*P9"}, 32, "512"},  // a later lower page keeps the pages already used
        {{"*P10", "*P3"}, 32, "512"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"*Z80", "\tENT #C000"};
        for (std::size_t k = 0; k < c.pages.size(); ++k)
            lines.insert(lines.end(), {c.pages[k], "\tORG #C000", "\tDEFB " + std::to_string(k + 1)});
        auto r = e2e::assemble(lines);
        ASSERT_EQ(r.status, 0) << r.text();
        const auto records = page_records(r.file("test.z80"));
        ASSERT_EQ(records.size(), c.records) << c.machine;
        for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].number, i + 3);
        EXPECT_NE(r.text().find(std::string("ZX Spectrum ") + c.machine + ":\n"), std::string::npos) << r.text();
        // Each page's byte landed in the record of that page.
        for (std::size_t k = 0; k < c.pages.size(); ++k) {
            const unsigned page = static_cast<unsigned>(std::stoul(c.pages[k].substr(2), nullptr, 16));
            EXPECT_TRUE(records[page].bytes == page_with(std::string(1, char(k + 1)))) << c.pages[k];
        }
    }
}

TEST(Snapshot, FilesWrittenBesideIt) {
    struct {
        const char* format;
        const char* object;  // the object file written as well, or nullptr
    } cases[] = {
        {nullptr, nullptr}, {"*$", "test.$c"}, {"*T 7", "test.tap"}, {"*O", "test.B00"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"\tORG #8000", "\tENT #8000", "\tNOP", "*Z80", "*GA"};
        if (c.format) lines.push_back(c.format);
        auto r = e2e::assemble(lines);
        ASSERT_EQ(r.status, 0) << r.text();
        EXPECT_TRUE(r.has("test.z80"));
        EXPECT_TRUE(r.has("test.sym"));
        EXPECT_EQ(r.has("test.bin"), false);
        if (c.object) {
            EXPECT_TRUE(r.has(c.object)) << c.object;
        }
        // The object file and the snapshot are listed in that order.
        if (c.object) {
            EXPECT_LT(r.text().find("Формат объектного кода: "), r.text().find("ZX Spectrum 128")) << c.object;
        }
    }
}

TEST(Snapshot, WithoutAStartAddressNothingIsWritten) {
    for (const char* ent : {"", "\tENT 0"}) {
        auto r = e2e::assemble({"\tORG #8000", ent, "\tNOP", "*Z80", "*GA"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.text().find("Не указана директива ENT\a\n"), std::string::npos) << r.text();
        EXPECT_FALSE(r.has("test.z80"));
        EXPECT_FALSE(r.has("test.sym"));
        EXPECT_FALSE(r.has("test.bin"));
    }
}

TEST(Snapshot, AFileThatCannotBeWrittenEndsTheRun) {
    const std::string prefix = e2e::utf8_to_cp866("Ошибка создания файла эмуляции\a\n: ");
    const std::string lines = source({"\tORG #C000", "\tENT #C000", "*B noise.bin", "*Z80", "*GA"});
    std::string noise(PAGE - 1, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) >> 3);

    // A directory stands where the snapshot would be created.
    auto blocked = run({{"test.a80", lines}, {"noise.bin", noise}, {"test.z80/keep", ""}});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find(prefix), std::string::npos) << blocked.err;
    EXPECT_FALSE(blocked.has("test.sym"));

    // The disk fills up while the snapshot is written: the partial file is removed.
    E2E_SKIP_ON_WINDOWS("wine has no limit on file sizes");
    auto full = e2e::run_with_file_limit({{"test.a80", lines}, {"noise.bin", noise}}, 8000);
    EXPECT_EQ(full.status, 1) << full.text();
    EXPECT_NE(full.err.find(prefix + "File too large"), std::string::npos) << full.err;
    EXPECT_FALSE(full.has("test.z80"));
    EXPECT_FALSE(full.has("test.sym"));
    EXPECT_TRUE(full.has("test.lst"));
}

}  // namespace
