// Labels end to end: defined in column 1 in pass 1, resolved in pass 2, with
// '$', the page marks of the symbol report, crossed references, and the label
// and expression errors as the assembler reports them.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using e2e::assemble;

TEST(Labels, ForwardReferencesResolveInPassTwo) {
    auto r = assemble({
        "\tORG #8000",
        "START\tJP NEXT",     // C3 07 80
        "\tDEFW $,START",     // 03 80 00 80
        "NEXT\tDEFB NEXT-START",  // 07
    });
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file("test.bin")), "C3 07 80 03 80 00 80 07");
}

// A label may begin with any byte from 'A' to 'z', '[', '\', ']', '^' and '`'
// among them; pass 2 passes over the same name that pass 1 defined, so the
// statement after it is read in the same place.
const e2e::EncodingCase LABEL_NAMES[] = {
    {"START\tNOP", "00"},
    {"_UNDER\tNOP", "00"},
    {"`B\tNOP", "00"},                  // at 2
    {"[X\tLD A,[X", "3E 03"},           // at 3
    {"\\Y\tDEFW \\Y,`B", "05 00 02 00"},  // at 5
    {"]\tDEFB ]", "09"},                // a one-character name, at 9
    {"^Z\tJR ^Z", "18 FE"},             // at 10
    {"`\tNOP", "00"},
};

TEST(Labels, EveryNameThatBeginsALabelIsPassedOverWhole) { e2e::expect_encodings(LABEL_NAMES); }

TEST(Labels, SymbolReportMarksWhereEachLabelLies) {
    auto r = assemble({
        "\tORG #8000",
        "MAIN\tNOP",
        "CONST\tEQU 300",
        "SMALL\tEQU 30",
        "\tDISP #9000",
        "SHIFT\tNOP",
        "\tENDD",
        "*P3",
        "\tORG #C000",
        "HIGH\tNOP",
        "OTHER\tNOP",
        "*P4",
        "\tORG #C000",
        "\tDEFW HIGH,MAIN,CONST,SMALL,SHIFT",
        "*P3",
        "\tDEFW OTHER",
    });
    ASSERT_EQ(r.status, 0) << r.text();
    const auto row = [](const std::string& prefix, const std::string& name, const std::string& rest) {
        return prefix + "\t" + name + std::string(16 - name.size(), ' ') + rest + "\n";
    };
    const std::string expected = row("", "CONST", " #12C\t300\tDef in EQU") +
                                 row("CROSSED", "HIGH", " #C000\t49152\t (]") +
                                 row("", "MAIN", " #8000\t32768\tMain") +
                                 row("", "OTHER", " #C001\t49153\tPg #03") +
                                 row("", "SHIFT", " #9000\t36864\tDef in DISP") +
                                 row("", "SMALL", " #1E\t30\tByte");
    EXPECT_NE(r.listing().find(expected), std::string::npos) << r.listing();
    EXPECT_NE(r.text().find("\nПредупреждение: 1 перекрёстных ссылок!\n"), std::string::npos) << r.text();
    EXPECT_NE(r.listing().find("\nПредупреждение: 1 перекрёстных ссылок!\n"), std::string::npos);
}

TEST(Labels, LabelAndExpressionErrors) {
    struct {
        std::vector<std::string> lines;
        std::vector<int> errors;
    } cases[] = {
        {{"1BAD\tNOP"}, {5}},
        {{"LOOP\tNOP", "LOOP\tNOP"}, {8}},
        {{"LONGNAMEOFSIXTEEN1\tNOP", "LONGNAMEOFSIXTEEN2\tNOP"}, {8}},
        {{"h\tNOP"}, {16}},
        {{"\t=1"}, {38, 19}},
        {{"PRINT\tNOP", "\tPRINT 5"}, {17, 19}},
        {{"\tUNKNOWN"}, {19}},
        {{"\tDEFB =1"}, {14, 12}},
        {{"\tDEFW \"AB\""}, {10, 12}},
        {{"\tDEFW 5 6"}, {13, 12}},
        {{"\tDEFW #G"}, {24, 12}},
        {{"\tDEFW 1/0"}, {30}},
        {{"\tDEFW 300*300"}, {31}},
        {{"\tDEFW B+1"}, {16, 12}},
    };
    for (const auto& c : cases) {
        auto r = assemble(c.lines);
        EXPECT_EQ(r.error_codes(), c.errors) << c.lines.back();
    }
}

TEST(Labels, LabelFollowedByAColonIsNoStatement) {
    // The label ends before the colon; ':' then starts a word that is no
    // command (error 38 from the macro lookup, then 19).
    auto r = assemble({"LOOP:\tNOP"});
    EXPECT_EQ(r.error_codes(), (std::vector<int>{38, 19}));
}

}  // namespace
