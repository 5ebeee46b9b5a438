// Control lines: source and binary includes, pages, global labels, console
// messages, the pause, the listing switches and the refused lines.
#include <gtest/gtest.h>

#ifndef TESTS_ON_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "harness.hpp"

namespace {

using e2e::run;
using e2e::source;

TEST(ControlLines, IncludesNestAndResumeAtTheRightLine) {
    auto r = run({{"test.a80", source({"\tNOP", "*F inc1", "\tHALT", "\tBAD1"})},
                  {"inc1.a80", source({"\tDI", "*F sub/inc2.a80", "\tEI", "\tBAD2"})},
                  {"sub/inc2.a80", source({"\tEXX", "\tBAD3"})}});
    // Errors name the file and the line that holds them, in pass 1.
    EXPECT_EQ(r.error_codes(), (std::vector<int>{19, 19, 19}));
    const std::string text = r.text();
    EXPECT_NE(text.find("[/inc2:2] Ошибка (19)"), std::string::npos) << text;
    EXPECT_NE(text.find("[inc1:4] Ошибка (19)"), std::string::npos) << text;
    EXPECT_NE(text.find("[test:4] Ошибка (19)"), std::string::npos) << text;
    EXPECT_NE(r.listing().find("Корневой файл [00]:  test\n"
                               "Исходный файл [01]:  inc1\n"
                               "Исходный файл [02]:  /inc2\n"),
              std::string::npos)
        << r.listing();
}

TEST(ControlLines, PassTwoWalksTheSameTexts) {
    auto r = run({{"test.a80", source({"\tNOP", "*F inc1", "\tHALT"})},
                  {"inc1.a80", source({"\tDI", "*F inc2", "\tEI"})},
                  {"inc2.a80", source({"\tEXX"})}});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file("test.bin")), "00 F3 D9 FB 76");
    const std::string listing = r.listing();
    const std::string expected =
        "00000│00      │00:0001\t\tNOP\n"
        "     │........│00:0002\t*F inc1\n"
        "00001│F3      │01:0001\t\tDI\n"
        "     │........│01:0002\t*F inc2\n"
        "00002│D9      │02:0001\t\tEXX\n"
        "     │        │02:0002\t\n"
        "00003│FB      │01:0003\t\tEI\n"
        "     │        │01:0004\t\n"
        "00004│76      │00:0003\t\tHALT\n";
    EXPECT_NE(listing.find(expected), std::string::npos) << listing;
}

TEST(ControlLines, BinaryIncludePlacesBytesInBothPasses) {
    std::string data;
    for (int i = 0; i < 40; ++i) data += static_cast<char>(i);
    auto r = run({{"test.a80", source({"\tNOP", "*B data.bin,10,20", "*B data.bin,,3", "*B data.bin,38",
                                       "*B empty.bin", "*B data.bin,0,2", "\tHALT"})},
                  {"data.bin", data},
                  {"empty.bin", ""}});
    ASSERT_EQ(r.status, 0) << r.text();
    std::string expected = std::string("\x00", 1) + data.substr(10, 20) + data.substr(0, 3) + data.substr(38) +
                           data.substr(0, 2) + "\x76";
    EXPECT_EQ(e2e::hex(r.file("test.bin")), e2e::hex(expected));
    // The empty file is reported once (pass 1 only reads it) and recorded, so
    // that the inclusion after it still gets its own length in pass 2.
    const std::string text = r.text();
    EXPECT_EQ(text.find("Файл пуст!\n"), text.rfind("Файл пуст!\n"));
    EXPECT_NE(text.find("Файл пуст!\n"), std::string::npos);
}

TEST(ControlLines, PagesMapAddressesAboveC000) {
    // 0xC000 bytes of 0x55 bring the location counter to 0xC000; page 3 then
    // receives the next bytes, which the flat image (page 0) does not show.
    auto r = run({{"test.a80", source({"*B fill.bin", "*P3", "*B four.bin", "*P0", "\tNOP"})},
                  {"fill.bin", std::string(0xC000, '\x55')},
                  {"four.bin", "\x01\x02\x03\x04"}});
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string& bin = r.file("test.bin");
    ASSERT_EQ(bin.size(), 0xC005u);
    EXPECT_EQ(e2e::hex(bin.substr(0xC000)), "00 00 00 00 00");
    EXPECT_EQ(e2e::listed_code(r, 3), "01 02 03 04");  // the listing reads page 3
}

TEST(ControlLines, GlobalLabelFile) {
    struct {
        std::vector<std::string> lines;
        const char* body;
    } cases[] = {
        {{"*G", "START\tNOP", "OTHER\tNOP", "*G", "", "X\tNOP"}, "START\tEQU\t0\n"},
        {{"*GA", "start\tNOP", "*G", "START\tNOP", "_start\tNOP", "A$B\tNOP", "X\tNOP"},
         "A$B\tEQU\t3\nSTART\tEQU\t1\nX \tEQU\t4\n_start\tEQU\t2\nstart\tEQU\t0\n"},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble(c.lines);
        ASSERT_EQ(r.status, 0) << r.text();
        std::string sym;
        for (char ch : r.file("test.sym"))
            if (ch != '\r') sym += ch;
        EXPECT_EQ(sym, std::string(";*** Global Labels List ***\n\n") + c.body + "\n;**************************\n\n");
        EXPECT_NE(r.text().find("Cоздан файл глобальных символов [ test.sym ]\n"), std::string::npos);
        EXPECT_NE(r.file("test.sym").find("\r\n"), std::string::npos);
    }
    auto none = e2e::assemble({"START\tNOP"});
    EXPECT_FALSE(none.has("test.sym"));
}

TEST(ControlLines, MessageAndPause) {
    auto r = e2e::assemble({"*H Hello; world\tignored", "*HNo blank", "*S", "\tNOP"});
    ASSERT_EQ(r.status, 0);
    const std::string text = r.text();
    EXPECT_NE(text.find("Hello; world\nNo blank\n[Пауза]\a\r"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hello"), text.rfind("Hello"));  // pass 1 only
    // The pause reads one character from standard input.
    const std::string input = "x";
    auto piped = e2e::run({{"test.a80", e2e::source({"*S", "\tNOP"})}}, {"test.a80"}, &input);
    EXPECT_EQ(piped.status, 0);
}

TEST(ControlLines, RefusedLinesGiveError40) {
    struct {
        const char* line;
        std::vector<int> errors;
    } cases[] = {
        {"*l+", {40}},   {"* L+", {40}},  {"*L", {40}},     {"*X", {40}},   {"*P 1", {40}},
        {"*P20", {40}},  {"*PX", {40}},   {"*P1F", {}},     {"*T 256", {11, 40}}, {"*T", {11, 40}},
        {"*T X", {11, 40}}, {"*Z80", {}}, {"*Z", {40}},   {"*Z8", {40}},  {"*Z81", {40}},
        {"*z80", {40}},  {"*O", {}},    {"*O anything", {}}, {"*C+", {}},
        {"*M-", {}},     {"*$ anything", {}},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble({"\tNOP", c.line});
        EXPECT_EQ(r.error_codes(), c.errors) << c.line;
    }
}

TEST(ControlLines, FormatLinesChooseTheObjectFile) {
    auto hobeta = e2e::assemble({"*T 5", "*$", "\tNOP"});
    EXPECT_TRUE(hobeta.has("test.$c"));
    EXPECT_FALSE(hobeta.has("test.bin"));
    auto tap = e2e::assemble({"*$", "*T 255", "\tNOP"});
    EXPECT_TRUE(tap.has("test.tap"));
    // T 256 refuses the flag but still chooses the TAP format.
    auto refused = e2e::assemble({"*T 256", "\tNOP"});
    EXPECT_EQ(refused.status, 2);
}

TEST(ControlLines, ControlLinesInsideAFileAreObeyedInBothPasses) {
    auto r = run({{"test.a80", source({"*F inc", "\tNOP"})}, {"inc.a80", source({"*T 7"})}});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(e2e::hex(r.file("test.tap")), "03 00 07 00 07");
}

TEST(ControlLines, OnlyRegularFilesThatTheRunDoesNotWriteAreIncluded) {
    // A pipe would block the open, a device never ends, the listing is being
    // written: each is an open failure, fatal error 45, and no run may hang.
    struct {
        const char* line;
        const char* message;  // decoded
    } cases[] = {
#ifdef TESTS_ON_WINDOWS
        // Under wine there are no FIFOs and no symbolic links; NUL is a device.
        {"*B NUL", "Ошибка открытия бинарного файла: NUL: это не обычный файл\n"},
        {"*B test.lst", "Ошибка открытия бинарного файла: test.lst: это выходной файл ассемблирования\n"},
    };
#else
        {"*F pipe.a80", "Ошибка открытия исходного файла\a: pipe.a80: это не обычный файл\n"},
        {"*B pipe", "Ошибка открытия бинарного файла: pipe: это не обычный файл\n"},
        {"*B /dev/zero", "Ошибка открытия бинарного файла: /dev/zero: это не обычный файл\n"},
        {"*F zero.a80", "Ошибка открытия исходного файла\a: zero.a80: это не обычный файл\n"},
        {"*B test.lst", "Ошибка открытия бинарного файла: test.lst: это выходной файл ассемблирования\n"},
        {"*F list.a80", "Ошибка открытия исходного файла\a: list.a80: это выходной файл ассемблирования\n"},
    };
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        e2e::RunOptions options;
        options.timeout_seconds = 10;
#ifndef TESTS_ON_WINDOWS
        options.prepare = [](const std::string& dir) {
            ASSERT_EQ(mkfifo((dir + "/pipe.a80").c_str(), 0600), 0);
            ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
            ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.a80").c_str()), 0);
            ASSERT_EQ(symlink("test.lst", (dir + "/list.a80").c_str()), 0);
        };
#endif
        auto r = e2e::run_with({{"test.a80", source({"\tNOP", c.line})}}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.error_codes(), (std::vector<int>{45}));
        EXPECT_NE(e2e::cp866_to_utf8(r.err).find(c.message), std::string::npos) << e2e::cp866_to_utf8(r.err);
        EXPECT_NE(r.listing().find("прекращено"), std::string::npos);
    }
}

TEST(ControlLines, AnIncludeWithAnotherExtensionIsRefused) {
    // Only .a80 and .sym are sources: the include line gets error 48 (whether
    // or not the file exists) and then the fatal 45 of a failed include.
    for (const char* line : {"*F part.txt", "*F part.", "*F missing.bin"}) {
        SCOPED_TRACE(line);
        auto r = run({{"test.a80", source({"\tNOP", line, "\tNOP"})}, {"part.txt", source({"\tNOP"})}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.error_codes(), (std::vector<int>{48, 45}));
        EXPECT_NE(r.text().find("[test:2] Ошибка (48): Неверное имя файла\n"), std::string::npos) << r.text();
        EXPECT_NE(r.listing().find("прекращено"), std::string::npos);
        EXPECT_EQ(r.file("part.txt"), source({"\tNOP"}));
    }
}

// Lines before each case: a macro whose IF part is one byte in pass 1 (its
// parameter is 0 then) and nothing in pass 2, called with 1, so that from
// there on $ is one less in pass 2 and an IF on $ takes the other part.
std::vector<std::string> moving_dollar(std::vector<std::string> lines) {
    lines.insert(lines.begin(), {"MC\tMAC", "\tIF 0==0", "\tNOP", "\tENDIF", "\tENDM", "\tMC 1"});
    return lines;
}

TEST(ControlLines, PassTwoReplaysOnlyWhatPassOneRecorded) {
    // Pass 2 loads nothing: it walks the texts that pass 1 loaded and moves
    // past the bytes that pass 1 placed. An include line that pass 1 did not
    // take has no such record, or another file's, and ends the run with the
    // fatal error of its kind, the report echoing the name.
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::vector<int> errors;
        const char* echo;
    } cases[] = {
        {"*F after a call whose argument fails in pass 2 only (pass 1 reads no argument)",
         {"SW\tMAC", "\tIF 1", "\tENDM", "\tSW #", "*F inc"}, {24, 12, 19, 45}, "\n*F inc▓\n[test:5] Ошибка (45)"},
        {"*F of a file that pass 1 never opened", moving_dollar({"\tIF $=0", "*F nosuch", "\tENDIF"}), {45},
         "\n*F nosuch▓\n[test:8] Ошибка (45)"},
        {"*F of another file than pass 1 loaded under its number",
         moving_dollar({"\tIF $=0", "*F inc", "\tELSE", "*F other", "\tENDIF"}), {45}, "\n*F inc▓\n[test:8] Ошибка (45)"},
        {"*B that pass 1 did not take", moving_dollar({"\tIF $=0", "*B data.bin", "\tENDIF"}), {46},
         "\n*B data.bin▓\n[test:8] Ошибка (46)"},
        {"*B beyond the count that pass 1 recorded",
         moving_dollar({"*B data.bin", "\tIF $=3", "*B data.bin", "\tENDIF"}), {46},
         "\n*B data.bin▓\n[test:9] Ошибка (46)"},
        {"*B of another file than pass 1 recorded under its number",
         moving_dollar({"\tIF $=0", "*B other.a80", "\tELSE", "*B data.bin", "\tENDIF"}), {46},
         "\n*B other.a80▓\n[test:8] Ошибка (46)"},
    };
    for (const auto& c : cases) {
        auto r = run({{"test.a80", source(c.lines)},
                      {"inc.a80", source({"\tHALT"})},
                      {"other.a80", source({"\tDI"})},
                      {"data.bin", "\x01\x02\x03"}});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.error_codes(), c.errors) << c.what << "\n" << r.text();
        EXPECT_NE(r.text().find(c.echo), std::string::npos) << c.what << "\n" << r.text();
        EXPECT_NE(r.text().find("Aссемблированиe прекращено!"), std::string::npos) << c.what;
        EXPECT_FALSE(r.has("test.bin")) << c.what;
    }
    // 200 *B lines that pass 1 skipped: the first one ends the run, none
    // reads past the table of 128 records.
    std::vector<std::string> many = {"\tIF $=0"};
    many.insert(many.end(), 200, "*B data.bin");
    many.push_back("\tENDIF");
    auto r = run({{"test.a80", source(moving_dollar(many))}, {"data.bin", "\x01\x02\x03"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error_codes(), std::vector<int>{46}) << r.text();
    EXPECT_FALSE(r.has("test.bin"));
}

TEST(ControlLines, AnIncludeOfTheSameNameFromAnotherLineIsReplayed) {
    // The same file, named the same, from the other part of the IF: pass 2
    // walks the text that pass 1 loaded for it. The part that pass 2 takes is
    // a byte longer, so that both passes end on the same address.
    auto r = run({{"test.a80", source(moving_dollar({"\tIF $=0", "*F inc", "\tNOP", "\tELSE", "*F inc", "\tENDIF"}))},
                  {"inc.a80", source({"\tHALT"})}});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file("test.bin")), "76 00");
}

}  // namespace
