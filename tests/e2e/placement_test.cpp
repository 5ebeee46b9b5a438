// The placement directives ORG, DISP, ENDD, ENT and EQU, end to end: the
// addresses that labels and bytes get, forced evaluation and its error 23,
// the start address, and the limits of ORG (64 code blocks, the address
// space starting afresh after each ORG). The failures are in
// testdata/placement_faults*.a80.
#include <gtest/gtest.h>


#include "harness.hpp"

namespace {

using Lines = std::vector<std::string>;

using e2e::ProgramCase;

TEST(Placement, AddressesOfLabelsAndBytes) {
    const ProgramCase cases[] = {
        {"a label on an ORG line has the address before the ORG",
         {"\tORG #8000", "AA\tORG #9000", "BB\tDEFW AA,BB"}, "00 80 00 90"},
        {"without ORG the program starts at 0", {"\tDEFB 1", "AA\tDEFW AA"}, "01 01 00"},
        {"ORG may use a label defined earlier", {"BASE\tEQU #8000", "\tORG BASE+2", "HERE\tDEFW HERE"}, "02 80"},
        {"ORG accepts a comment", {"\tORG #8000 ; code", "\tDEFB 7"}, "07"},
        {"DISP: labels run at the operand, bytes stay; ENDD ends it",
         {"\tORG #8000", "\tDISP $+100", "AA\tDEFW AA", "\tENDD", "BB\tDEFW BB"}, "64 80 02 80"},
        {"$ follows the displaced address",
         {"\tORG #8000", "\tDISP #6000", "\tDEFW $", "\tDEFB 0", "\tENDD", "\tDEFW $"}, "00 60 00 03 80"},
        {"a second DISP is computed from the real address of its line",
         {"\tORG #8000", "\tDISP #6000", "\tDEFB 0", "\tDISP #7000", "AA\tDEFW AA"}, "00 00 70"},
        {"ORG ends a displaced region", {"\tORG #8000", "\tDISP #6000", "\tORG #8100", "AA\tDEFW AA"}, "00 81"},
        {"ENDD ignores the text after it", {"\tORG #8000", "\tDISP #6000", "\tENDD 5", "AA\tDEFW AA"}, "00 80"},
        {"EQU gives the label its operand", {"XX\tEQU #1234", "\tDEFW XX"}, "34 12"},
        {"a label in its own EQU has the line's address", {"\tORG #8000", "XX\tEQU XX+1", "\tDEFW XX"}, "01 80"},
        {"EQU with $ in a displaced region",
         {"\tORG #8000", "\tDISP #6000", "\tDEFB 0", "XX\tequ $", "\tENDD", "\tDEFW XX"}, "00 01 60"},
        {"EQU may use a label defined earlier", {"AA\tEQU 5", "BB\tEQU AA*2", "\tDEFB AA,BB"}, "05 0A"},
    };
    e2e::expect_programs(cases);
}

TEST(Placement, EquMarksTheLabelAndKeepsItsKind) {
    auto r = e2e::assemble({"*G", "XX\tEQU #1234", "YY\tEQU 7", "\tNOP"});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_NE(r.listing().find(" GLOBAL\tXX" + std::string(15, ' ') + "#1234\t4660\tDef in EQU\n"), std::string::npos)
        << r.listing();
    // XX was marked global before its EQU line: it goes to the label file with its EQU value.
    const std::string& sym = r.file("test.sym");
    EXPECT_NE(sym.find("XX\tEQU\t4660\r\n"), std::string::npos) << sym;
    EXPECT_EQ(sym.find("YY"), std::string::npos) << sym;
}

struct StartCase {
    const char* what;
    Lines lines;
    const char* start;  // the console's start line, "" when there is none
};

TEST(Placement, EntSetsTheStartAddress) {
    const StartCase cases[] = {
        {"ENT names a label defined further down", {"\tORG #8000", "\tENT GO", "\tNOP", "GO\tNOP"}, "32769"},
        {"ENT 0 gives no start address, so a later ENT is accepted", {"\tENT 0", "\tENT 5", "\tNOP"}, "5"},
        {"ENT 0 alone", {"\tENT 0", "\tNOP"}, ""},
        {"no ENT", {"\tNOP"}, ""},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble(c.lines);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.text();
        const std::string line = std::string("\nСтарт: ") + c.start + "\n";
        if (*c.start) {
            EXPECT_NE(r.text().find(line), std::string::npos) << c.what << "\n" << r.text();
        } else {
            EXPECT_EQ(r.text().find("Старт:"), std::string::npos) << c.what << "\n" << r.text();
        }
    }
}

// The code block table holds 64 blocks: the ORG that would open a 65th ends
// the run in pass 2.
TEST(Placement, SixtyFifthOrgIsFatal) {
    Lines lines;
    for (int i = 0; i < 64; ++i) lines.push_back("\tORG #8000");
    lines.push_back("\tDEFB 1");
    auto full = e2e::assemble(lines);
    EXPECT_EQ(full.status, 0) << full.text();
    EXPECT_EQ(e2e::hex(full.file("test.bin")), "01");

    lines.push_back("\tORG #9000");
    auto over = e2e::assemble(lines);
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.error_codes(), std::vector<int>{7});
    EXPECT_NE(over.text().find("[test:66] Ошибка (7)"), std::string::npos) << over.text();
    EXPECT_FALSE(over.has("test.bin"));
}

struct WrapCase {
    const char* what;
    Lines lines;
    std::vector<int> errors;
    const char* bin;    // after a clean run
    const char* block;  // the code block line, when the run gets that far
};

// Running past 0xFFFF is fatal only within one ORG's stretch of code; code
// whose last byte lies at 0xFFFF ends at 65535.
TEST(Placement, OrgStartsTheAddressSpaceAfresh) {
    const WrapCase cases[] = {
        {"the byte at #FFFF, then a new ORG", {"\tORG #FFFF", "\tDEFB 1", "\tORG #8000", "\tDEFB 2,3"}, {}, "02 03",
         "32768..32769"},
        {"a new ORG after the wrap, to 0", {"\tORG #FFFF", "\tDEFB 1", "\tORG 0", "\tDEFB 2"}, {}, "02", "0..0"},
        {"code that ends at #FFFF", {"\tORG #FFFE", "\tNOP", "\tNOP"}, {}, "00 00", "65534..65535"},
        {"the same after an error in pass 1", {"\tORG #FFFE", "\tNOP", "\tNOP", "\tXX"}, {19}, "", "65534..65535"},
        {"an empty program", {"; nothing"}, {}, "", "0..4294967295"},
        {"an empty block at the end", {"\tORG #8000", "\tNOP", "\tORG 0"}, {}, "", "0..4294967295"},
        {"two bytes from #FFFF", {"\tORG #FFFF", "\tDEFB 1,2"}, {42}, "", nullptr},
        {"a run of bytes across the top", {"\tORG #FFF0", "\tDEFS 17"}, {42}, "", nullptr},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble(c.lines);
        EXPECT_EQ(r.error_codes(), c.errors) << c.what << "\n" << r.text();
        if (c.errors.empty()) {
            EXPECT_EQ(r.status, 0) << c.what;
            EXPECT_EQ(e2e::hex(r.file("test.bin")), c.bin) << c.what;
        } else {
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_FALSE(r.has("test.bin")) << c.what;
        }
        if (c.block != nullptr) {
            EXPECT_NE(r.text().find("Кодовый блок: " + std::string(c.block) + "\n"), std::string::npos)
                << c.what << "\n" << r.text();
            const std::string last = std::string(c.block).substr(std::string(c.block).find("..") + 2);
            EXPECT_NE(r.listing().find("Конечный адрес:  " + last + "\t"), std::string::npos) << c.what;
        }
    }
}

}  // namespace
