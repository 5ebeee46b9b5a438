// Labels end to end: defined in column 1 in pass 1, resolved in pass 2, with
// '$', the page marks of the symbol report and crossed references. Label
// names and the label and expression errors are in testdata/labels*.a80.
#include <gtest/gtest.h>

#include <cstdio>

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

TEST(Labels, ThousandsOfNamesInOneBucketAllResolve) {
    // 3000 names that share their first two characters, so that they share a
    // bucket and every lookup leans on the name index, which has to grow
    // several times on the way (past 512 names, then past 1024 and 2048).
    // Each line stores the address of a label behind or ahead of it.
    constexpr int COUNT = 3000;
    std::vector<std::string> lines;
    std::string expected;
    char name[16];
    for (int i = 0; i < COUNT; ++i) {
        const int target = (i * 7 + 1) % COUNT;  // every label is a target once
        std::snprintf(name, sizeof name, "LA%04d", i);
        std::string line = name;
        std::snprintf(name, sizeof name, "LA%04d", target);
        lines.push_back(line + "\tDEFW " + name);
        const unsigned address = 2u * unsigned(target);
        expected += std::string{char(address & 0xFF), char(address >> 8)};
    }
    auto r = assemble(lines);
    ASSERT_EQ(r.status, 0) << r.text().substr(0, 2000);
    EXPECT_EQ(r.file("test.bin"), expected);
    // A second definition of a name far into the table is still found.
    lines.push_back("LA2999\tNOP");
    auto again = assemble(lines);
    EXPECT_EQ(again.error_codes(), std::vector<int>{8});
    EXPECT_NE(again.text().find("[test:3001] Ошибка (8)"), std::string::npos);
}

}  // namespace
