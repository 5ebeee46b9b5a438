// The run from the command line to the exit status, and the behaviour of the
// platform layer: statuses, the name prompt, line ends, paths and limits.
#include <gtest/gtest.h>

#ifndef TESTS_ON_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "harness.hpp"

namespace {

using e2e::assemble;
using e2e::run;
using e2e::source;

TEST(RunSequence, ExitStatuses) {
    EXPECT_EQ(assemble({"\tNOP"}).status, 0);
    EXPECT_EQ(assemble({"\tNOP 1", "\tHALT 2", "\tXX"}).status, 3);
    // The error count is at most 255: 256 errors must not read as success.
    std::vector<std::string> many(256, "\tNOP 1");
    auto r = assemble(many);
    EXPECT_EQ(r.error_codes().size(), 256u);
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(r.has("test.bin"));
    // 65536 errors are counted as they are, not as none: the pass line shows
    // them, pass 2 does not run and nothing but the listing is written.
    std::vector<std::string> wrapping(65536, "\tINC 5");
    auto w = assemble(wrapping);
    EXPECT_EQ(w.status, 255);
    EXPECT_EQ(w.error_codes().size(), 65536u);
    EXPECT_NE(w.text().find("\nПроход:01   Ошибок:065536\n"), std::string::npos);
    EXPECT_NE(w.listing().find("\nПроход:01   Ошибок:065536\n\n"), std::string::npos);
    EXPECT_EQ(w.text().find("Проход:02"), std::string::npos);
    EXPECT_EQ(w.files.size(), 2u);  // the source and its listing
    EXPECT_TRUE(w.has("test.lst"));
}

TEST(RunSequence, RootFileFailures) {
    auto missing = run({}, {"nothing.a80"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(e2e::utf8_to_cp866("Ошибка открытия исходного файла\a: ")), std::string::npos);
    EXPECT_FALSE(missing.has("nothing.lst"));

    auto extension = run({{"test.txt", source({"\tNOP"})}}, {"test.txt"});
    EXPECT_EQ(extension.status, 1);
    EXPECT_NE(extension.text().find("Неверное расширение входного файла!\n\a"), std::string::npos);
    auto dot = run({{"test.", source({"\tNOP"})}}, {"test."});
    EXPECT_EQ(dot.status, 1);

    // A root file that is no regular file is refused at once: a pipe would
    // block the open, a device would be read as empty or never end.
    E2E_SKIP_ON_WINDOWS("FIFOs and /dev/zero are POSIX files");
#ifndef TESTS_ON_WINDOWS
    for (const char* special : {"pipe", "/dev/zero"}) {
        SCOPED_TRACE(special);
        e2e::RunOptions options;
        options.timeout_seconds = 10;
        options.prepare = [special](const std::string& dir) {
            const std::string root = dir + "/test.a80";
            ASSERT_EQ(std::string(special) == "pipe" ? mkfifo(root.c_str(), 0600) : symlink(special, root.c_str()), 0);
        };
        auto r = e2e::run_with({}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(e2e::utf8_to_cp866("Ошибка открытия исходного файла\a: test.a80: это не обычный файл\n")),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(r.has("test.lst"));
    }
#endif
}

TEST(RunSequence, NamesAndExtensions) {
    // Without an extension ".a80" is assumed; capitals give lower-case outputs;
    // ".sym" is read as source.
    auto plain = run({{"prog.a80", source({"\tNOP"})}}, {"PROG"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.has("prog.lst"));
    EXPECT_TRUE(plain.has("prog.bin"));
    auto sym = run({{"labels.sym", source({"\tHALT"})}}, {"labels.sym"});
    EXPECT_EQ(sym.status, 0);
    EXPECT_EQ(e2e::hex(sym.file("labels.bin")), "76");
}

TEST(RunSequence, HelpOptionsShowTheUsage) {
    // Without this, "--help" would be taken for the source --help.a80.
    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        auto r = run({{"test.a80", source({"\tNOP"})}}, {option, "test.a80"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.text().find("Использование: orbasm [исходный_файл]\n"), std::string::npos) << r.text();
        EXPECT_NE(r.text().find("  -h, --help     эта справка\n"), std::string::npos);
        EXPECT_EQ(r.files.size(), 1u);  // the source alone: nothing assembled
        EXPECT_TRUE(r.err.empty());
    }
}

TEST(RunSequence, NamePromptReadsStandardInput) {
    const std::string answers = "\n\nprog\n";
    auto asked = run({{"prog.a80", source({"\tNOP"})}}, {}, &answers);
    EXPECT_EQ(asked.status, 0);
    EXPECT_TRUE(asked.has("prog.bin"));
    EXPECT_NE(asked.text().find("Входной текстовый файл : Входной текстовый файл : Входной текстовый файл : "),
              std::string::npos);
    // At the end of input there will never be a name: status 1, no waiting.
    auto ended = run({{"prog.a80", source({"\tNOP"})}}, {});
    EXPECT_EQ(ended.status, 1);
}

TEST(RunSequence, LineEndsOfEveryKind) {
    struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"CR LF", "\tNOP\r\n\tHALT\r\n\tDI"},
        {"CR", "\tNOP\r\tHALT\r\tDI\r"},
        {"LF", "\tNOP\n\tHALT\n\tDI\n"},
        {"mixed", "\tNOP\n\tHALT\r\n\tDI"},
    };
    for (const auto& c : cases) {
        auto r = run({{"test.a80", c.text}});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(e2e::hex(r.file("test.bin")), "00 76 F3") << c.name;
    }
    // A lone LF among CR LF line ends is a line end wherever it lies in the
    // file, also where a CR LF before it ends just at an eight-byte step.
    for (std::size_t blanks = 0; blanks <= 16; ++blanks) {
        auto r = run({{"test.a80", "\tNOP\r\n\tNOP" + std::string(blanks, ' ') + "\n\tHALT\r\n\tDI"}});
        EXPECT_EQ(e2e::hex(r.file("test.bin")), "00 00 76 F3") << blanks;
    }
    // Empty lines keep their numbers whatever the line ends.
    for (const char* text : {"\tNOP\n\n\n\tXX\n", "\tNOP\r\n\r\n\r\n\tXX\r\n", "\tNOP\r\r\r\tXX\r",
                             "\tNOP\r\n\n\r\n\tXX"}) {
        auto r = run({{"test.a80", text}});
        EXPECT_NE(r.text().find("[test:4] Ошибка (19)"), std::string::npos) << r.text();
    }
    // A zero byte ends the text, at the start of a line or inside one, in the
    // root file and in an included one.
    using namespace std::string_literals;
    struct {
        const char* name;
        std::string root;
        std::string included;
        const char* bin;
    } nuls[] = {
        {"at a line start", "\tNOP\r\n\0\tHALT\r\n"s, "", "00"},
        {"inside a line", "\tNOP\0\tLD A,1\r\n\tNOP\r\n"s, "", "00"},
        {"inside the last line", "\tNOP\r\n\tDI\0"s, "", "00 F3"},
        {"after a lone LF", "\tNOP\n\0\tHALT\n"s, "", "00"},
        {"inside an included line", source({"*F inc", "\tNOP"}), "\tHALT\0\tDI\r\n\tEI\r\n"s, "76 00"},
    };
    for (const auto& c : nuls) {
        std::map<std::string, std::string> files = {{"test.a80", c.root}};
        if (!c.included.empty()) files["inc.a80"] = c.included;
        auto r = run(files);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.text();
        EXPECT_EQ(e2e::hex(r.file("test.bin")), c.bin) << c.name;
    }
    // The cut line is listed up to the zero byte, and is the last one; an
    // error report echoes it up to there too.
    auto listed = run({{"test.a80", "\tNOP\0\tLD A,1\r\n\tNOP\r\n"s}});
    EXPECT_NE(listed.listing().find("│00:0001\t\tNOP\n\nПроход:02"), std::string::npos) << listed.listing();
    auto echoed = run({{"test.a80", "\tXX\0 junk\r\n"s}});
    EXPECT_EQ(echoed.error_codes(), (std::vector<int>{19}));
    EXPECT_NE(echoed.text().find("\tXX▓\n[test:1] Ошибка (19)"), std::string::npos) << echoed.text();
}

TEST(RunSequence, PathsWithEitherSeparatorAndAnyCase) {
    // Directories stay as given, only the file's own name is lowercased, and
    // a file is found ignoring case when its exact name does not exist.
    // Included names, like the root name, are taken from the working directory.
    auto r = run({{"Work/Sub/Game.A80", source({"*F work/SUB\\Inc\\Part", "\tNOP"})}, {"Work/Sub/INC/part.a80", source({"\tHALT"})}},
                 {"Work\\Sub\\GAME.a80"});
    EXPECT_EQ(r.status, 0) << r.text() << r.err;
    EXPECT_TRUE(r.has("Work/Sub/game.lst"));
    EXPECT_EQ(e2e::hex(r.file("Work/Sub/game.bin")), "76 00");
}

TEST(RunSequence, LongNamesHaveNoLimit) {
    const std::string stem(150, 'n');
    const std::string include(100, 'i');
    auto r = run({{stem + ".a80", source({"*F " + include, "\tNOP"})}, {include + ".a80", source({"\tHALT"})}},
                 {stem});
    EXPECT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file(stem + ".bin")), "76 00");
}

TEST(RunSequence, IncludeLimitsAreFatal) {
    // A 16th nested include.
    std::map<std::string, std::string> nested = {{"test.a80", source({"*F n1"})}};
    for (int i = 1; i <= 16; ++i) nested["n" + std::to_string(i) + ".a80"] = source({"*F n" + std::to_string(i + 1)});
    nested["n17.a80"] = source({"\tNOP"});
    auto deep = run(nested);
    EXPECT_EQ(deep.status, 1);
    EXPECT_EQ(deep.error_codes(), (std::vector<int>{45}));
    EXPECT_NE(deep.text().find("[n15:1] Ошибка (45)"), std::string::npos) << deep.text();

    // Fifteen nested levels are fine.
    nested["n15.a80"] = source({"\tNOP"});
    EXPECT_EQ(run(nested).status, 0);

    // A 65th source file.
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) lines.push_back("*F one");
    auto wide = run({{"test.a80", source(lines)}, {"one.a80", source({"\tNOP"})}});
    EXPECT_EQ(wide.error_codes(), (std::vector<int>{45}));
    EXPECT_NE(wide.text().find("[test:64] Ошибка (45)"), std::string::npos);
    lines.pop_back();
    EXPECT_EQ(run({{"test.a80", source(lines)}, {"one.a80", source({"\tNOP"})}}).status, 0);
}

TEST(RunSequence, BinaryIncludeLimits) {
    std::vector<std::string> lines(129, "*B one.bin");
    auto many = run({{"test.a80", source(lines)}, {"one.bin", "\x01"}});
    EXPECT_EQ(many.error_codes(), (std::vector<int>{46}));
    lines.pop_back();
    auto fine = run({{"test.a80", source(lines)}, {"one.bin", "\x01"}});
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.file("test.bin"), std::string(128, '\x01'));

    // An inclusion whose last byte would pass 0xFFFE.
    auto past = run({{"test.a80", source({"\tNOP", "*B big.bin"})}, {"big.bin", std::string(0xFFFF, '\x02')}});
    EXPECT_EQ(past.error_codes(), (std::vector<int>{46}));
    // One after code that ended at 0xFFFF, where the counter has come back to 0.
    auto wrapped = run({{"test.a80", source({"\tORG #FFFF", "\tNOP", "*B one.bin"})}, {"one.bin", "\x01"}});
    EXPECT_EQ(wrapped.error_codes(), (std::vector<int>{46}));
    EXPECT_FALSE(wrapped.has("test.bin"));
    auto missing = run({{"test.a80", source({"*B none.bin"})}});
    EXPECT_EQ(missing.error_codes(), (std::vector<int>{45}));
    EXPECT_NE(missing.err.find(e2e::utf8_to_cp866("Ошибка открытия бинарного файла: ")), std::string::npos);
    auto later = run({{"test.a80", source({"*B one.bin,LATER", "LATER\tNOP"})}, {"one.bin", "\x01"}});
    EXPECT_EQ(later.error_codes(), (std::vector<int>{23}));
}

TEST(RunSequence, BinarySkipWithoutLengthTakesTheRest) {
    auto r = run({{"test.a80", source({"*B data.bin,3", "LABEL\tNOP", "*B data.bin,9"})}, {"data.bin", "ABCDEFG"}});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.file("test.bin"), std::string("DEFG\x00", 5));
}

TEST(RunSequence, RunningPastFFFFFromAddressZeroIsFatal) {
    // From address 0 the counter would wrap and overwrite the start of the image.
    auto r = run({{"test.a80", source({"*B fill.bin", "\tNOP", "\tHALT"})}, {"fill.bin", std::string(0xFFFF, '\x02')}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error_codes(), (std::vector<int>{42}));
    EXPECT_NE(r.text().find("[test:3] Ошибка (42)"), std::string::npos);
    // Exactly 65536 bytes still fit, and all of them are written.
    auto full = run({{"test.a80", source({"*B fill.bin", "\tNOP"})}, {"fill.bin", std::string(0xFFFF, '\x02')}});
    EXPECT_EQ(full.status, 0) << full.text();
    EXPECT_NE(full.text().find("Кодовый блок: 0..65535\n"), std::string::npos) << full.text();
    EXPECT_EQ(full.file("test.bin"), std::string(0xFFFF, '\x02') + '\0');
}

}  // namespace
