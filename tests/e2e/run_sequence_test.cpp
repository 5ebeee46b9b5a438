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

// A root file that includes n1, n1 includes n2, and so on: nested files n1
// to n, the last of them with code only.
std::map<std::string, std::string> nested_includes(int n) {
    std::map<std::string, std::string> files = {{"test.a80", source({"*F n1"})}};
    for (int i = 1; i < n; ++i) files["n" + std::to_string(i) + ".a80"] = source({"*F n" + std::to_string(i + 1)});
    files["n" + std::to_string(n) + ".a80"] = source({"\tNOP"});
    return files;
}

// A root file of these lines, and one.a80 or one.bin (one byte) beside it.
std::map<std::string, std::string> with_one(const std::vector<std::string>& lines, const std::string& one) {
    return {{"test.a80", source(lines)}, {one, one == "one.bin" ? "\x01" : source({"\tNOP"})}};
}

// The limits of the include and binary include tables, each at the limit and
// one past it, and the other faults of a binary include. A run with errors
// reports them (the first where "shown" says) and writes no object file.
TEST(RunSequence, IncludeAndBinaryIncludeLimits) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<int> errors;
        std::string shown;  // on the console, "" for no check
    };
    const Case cases[] = {
        {"15 nested includes", nested_includes(15), {}, ""},
        {"a 16th nested include", nested_includes(17), {45}, "[n15:1] Ошибка (45)"},
        {"64 source files", with_one(std::vector<std::string>(63, "*F one"), "one.a80"), {}, ""},
        {"a 65th source file", with_one(std::vector<std::string>(64, "*F one"), "one.a80"), {45}, "[test:64] Ошибка (45)"},
        {"128 binary includes", with_one(std::vector<std::string>(128, "*B one.bin"), "one.bin"), {}, ""},
        {"a 129th binary include", with_one(std::vector<std::string>(129, "*B one.bin"), "one.bin"), {46}, ""},
        {"a last byte past 0xFFFE", {{"test.a80", source({"\tNOP", "*B big.bin"})}, {"big.bin", std::string(0xFFFF, '\x02')}},
         {46}, ""},
        // Code that ended at 0xFFFF has brought the counter back to 0.
        {"after code that ended at 0xFFFF", with_one({"\tORG #FFFF", "\tNOP", "*B one.bin"}, "one.bin"), {46}, ""},
        {"a binary file that is not there", {{"test.a80", source({"*B none.bin"})}}, {45},
         "Ошибка открытия бинарного файла: "},
        {"a skip by a label defined later", with_one({"*B one.bin,LATER", "LATER\tNOP"}, "one.bin"), {23}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run(c.files);
        EXPECT_EQ(r.error_codes(), c.errors) << r.text();
        EXPECT_EQ(r.status, int(c.errors.size()));
        EXPECT_NE((r.text() + e2e::cp866_to_utf8(r.err)).find(c.shown), std::string::npos) << r.text();
        EXPECT_EQ(r.has("test.bin"), c.errors.empty());
    }
    // The 128 inclusions are all in the object.
    EXPECT_EQ(run(with_one(std::vector<std::string>(128, "*B one.bin"), "one.bin")).file("test.bin"),
              std::string(128, '\x01'));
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
