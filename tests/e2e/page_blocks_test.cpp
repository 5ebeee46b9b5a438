// The page-block output: one raw file per ORG with the bytes of its page,
// the console lines, and the runs where a block file cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"

namespace {

using e2e::run;
using e2e::source;

TEST(PageBlocks, OneFilePerOrgWithItsPage) {
    auto r = e2e::assemble({"*O", "\tORG #8000", "\tLD A,1", "*P1", "\tORG #C000", "\tDEFB 7,8,9", "\tNOP"});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file("test.B00")), "3E 01");
    EXPECT_EQ(e2e::hex(r.file("test.B01")), "07 08 09 00");
    EXPECT_FALSE(r.has("test.bin"));
    EXPECT_NE(r.text().find("Формат объектного кода: двоичный блоковый\n\n"
                            "Блок0=Pg00:32768(2)\n"
                            "Блок1=Pg01:49152(4)\n"),
              std::string::npos)
        << r.text();
    // No code block report: the blocks are reported by the writer.
    EXPECT_EQ(r.text().find("Кодовый блок"), std::string::npos);
}

TEST(PageBlocks, BlockContents) {
    struct {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> files;  // hex of test.B00, test.B01, ...
    } cases[] = {
        // 0xBFFE..0xBFFF from the flat image, 0xC000.. from page 3, although
        // page 0 at 0xC000 holds other bytes.
        {"a block across 0xC000 takes its page",
         {"*P3", "\tORG #BFFE", "\tDEFB 1,2,3,4", "*P0", "\tORG #C000", "\tDEFB 9,9"},
         {"01 02 03 04", "09 09"}},
        {"an empty block", {"\tORG #8000", "\tORG #9000", "\tNOP"}, {"", "00"}},
        // The image holds the bytes assembled last at an address.
        {"two ORGs to one address", {"\tORG #8000", "\tDEFB 1", "\tORG #8000", "\tDEFB 2"}, {"02", "02"}},
        {"the page of a block is the one selected at its ORG",
         {"*P4", "\tORG #C000", "*P6", "\tDEFB 5"}, {"00"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"*O"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        auto r = e2e::assemble(lines);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.text();
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            const std::string name = "test.B0" + std::to_string(k);
            ASSERT_TRUE(r.has(name)) << c.what << " " << name;
            EXPECT_EQ(e2e::hex(r.file(name)), c.files[k]) << c.what << " " << name;
        }
        EXPECT_FALSE(r.has("test.B0" + std::to_string(c.files.size()))) << c.what;
    }
}

TEST(PageBlocks, NamesAndConsoleLines) {
    auto empty = e2e::assemble({"*O", "\tORG #8000", "\tORG #8000", "\tNOP"});
    EXPECT_NE(empty.text().find("Блок0=Pg00:32768(0)\nБлок1=Pg00:32768(1)\n"), std::string::npos) << empty.text();

    // The letter B is a capital whatever the case of the source name; 64
    // blocks are numbered up to 63.
    std::vector<std::string> lines = {"*O"};
    for (int k = 0; k < 64; ++k) lines.insert(lines.end(), {"\tORG " + std::to_string(0x8000 + k), "\tNOP"});
    auto r = run({{"Game.A80", source(lines)}}, {"Game.A80"});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_TRUE(r.has("game.B00"));
    EXPECT_TRUE(r.has("game.B09"));
    EXPECT_TRUE(r.has("game.B10"));
    EXPECT_TRUE(r.has("game.B63"));
    EXPECT_NE(r.text().find("Блок63=Pg00:32831(1)\n"), std::string::npos);
}

TEST(PageBlocks, ABlockThatFillsTheWholeAddressSpace) {
    // Written whole whether the output stage closes it (the last block) or
    // the next ORG does.
    const struct {
        const char* what;
        std::vector<std::string> lines;
        const char* console;
    } cases[] = {
        {"the last block", {"*O", "\tORG 0", "*B data.bin", "\tDEFB 7"}, "Блок0=Pg00:0(65536)\n"},
        {"a block that an ORG closes", {"*O", "\tORG 0", "*B data.bin", "\tDEFB 7", "*P1", "\tORG #C000", "\tNOP"},
         "Блок0=Pg00:0(65536)\nБлок1=Pg01:49152(1)\n"},
    };
    for (const auto& c : cases) {
        auto r = run({{"test.a80", source(c.lines)}, {"data.bin", std::string(65535, '\1')}});
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.text();
        // (Compared as a whole: a difference would print 64K bytes.)
        EXPECT_TRUE(r.file("test.B00") == std::string(65535, '\1') + '\7') << c.what << ": " << r.file("test.B00").size();
        EXPECT_NE(r.text().find(c.console), std::string::npos) << c.what << "\n" << r.text();
    }
}

TEST(PageBlocks, WithoutAnOrgNothingIsWritten) {
    auto r = e2e::assemble({"*O", "*Z80", "*GA", "\tENT #8000", "\tNOP"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.text().find("двоичный блоковый\n\nНе найдено ни одной директивы ORG!\a\n"), std::string::npos)
        << r.text();
    EXPECT_FALSE(r.has("test.B00"));
    EXPECT_FALSE(r.has("test.z80"));
    EXPECT_FALSE(r.has("test.sym"));
}

TEST(PageBlocks, ABlockThatCannotBeWrittenEndsTheRun) {
    const std::string prefix = e2e::utf8_to_cp866("Ошибка сохранения объектного кода\a\n: ");
    const std::string lines = source({"*O", "*Z80", "*GA", "\tENT #8000", "\tORG #8000", "\tDEFS 10,1", "\tORG #9000",
                                      "\tDEFS 6000,2", "\tORG #B000", "\tDEFS 10,3"});

    // A directory stands where block 1 would be created.
    auto blocked = run({{"test.a80", lines}, {"test.B01/keep", ""}});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find(prefix), std::string::npos) << blocked.err;
    EXPECT_EQ(blocked.file("test.B00"), std::string(10, '\1'));
    EXPECT_FALSE(blocked.has("test.B02"));
    EXPECT_FALSE(blocked.has("test.z80"));
    EXPECT_FALSE(blocked.has("test.sym"));
    EXPECT_EQ(blocked.text().find("Блок1="), std::string::npos);

    // The disk fills up while block 1 is written: its partial file is removed.
    E2E_SKIP_ON_WINDOWS("wine has no limit on file sizes");
    auto full = e2e::run_with_file_limit({{"test.a80", lines}}, 3000);
    EXPECT_EQ(full.status, 1) << full.text();
    EXPECT_NE(full.err.find(prefix + "File too large"), std::string::npos) << full.err;
    EXPECT_EQ(full.file("test.B00"), std::string(10, '\1'));
    EXPECT_FALSE(full.has("test.B01"));
    EXPECT_FALSE(full.has("test.B02"));
    EXPECT_FALSE(full.has("test.z80"));
    EXPECT_FALSE(full.has("test.sym"));
}

}  // namespace
