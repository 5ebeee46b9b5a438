// The data directives DEFB, DEFW, DEFM, DEFS and DEFR, end to end: the "?"
// operands and DEFR, whose bytes follow from the generator and the fragment
// table. Every operand form and the failures are in testdata/data*.a80.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using Lines = std::vector<std::string>;

// The generator starts at 1 and is never reset, so "?" in pass 2 draws the
// numbers after those of pass 1 (41, 18467, 6334, 26500, ...); a DEFR
// reseeds it from its own address.
TEST(Data, RandomOperands) {
    const e2e::ProgramCase cases[] = {
        {"DEFB ? takes the low byte of a draw", {"\tDEFB ?,?"}, "BE 84"},
        {"DEFW ? takes the whole draw", {"\tDEFW ?"}, "23 48"},
        {"the rest of a ? operand is not read", {"\tDEFB ?junk,1"}, "23 01"},
        {"after DEFR 0 the draws start from its address", {"\tORG #8000", "\tDEFR 0", "\tDEFB ?"}, "25"},
    };
    e2e::expect_programs(cases);
}

// DEFR's bytes follow from its address, its count and the fragment index,
// which pass 2 takes over from the end of pass 1 (from 4 at the start it
// would give CB 7B 64 B0 ... here).
TEST(Data, DefrBytes) {
    auto first = e2e::assemble({"\tORG #8010", "\tDEFR 16", "NEXT\tDEFW NEXT"});
    ASSERT_EQ(first.status, 0) << first.text();
    EXPECT_EQ(e2e::hex(first.file("test.bin")), "C2 5E D7 C9 CD B3 69 CD 10 69 CD 1D CD 05 D4 B7 20 80");

    auto again = e2e::assemble({"\tORG #8010", "\tDEFR 16", "NEXT\tDEFW NEXT"});
    EXPECT_EQ(again.file("test.bin"), first.file("test.bin"));

    // Draws before DEFR do not change its bytes.
    auto drawn = e2e::assemble({"\tORG #800E", "\tDEFB ?,?", "\tDEFR 16", "NEXT\tDEFW NEXT"});
    ASSERT_EQ(drawn.status, 0) << drawn.text();
    EXPECT_EQ(drawn.file("test.bin").substr(2), first.file("test.bin"));

    auto elsewhere = e2e::assemble({"\tORG #9000", "\tDEFR 16"});
    EXPECT_EQ(e2e::hex(elsewhere.file("test.bin")), "CD 52 C4 5F CD D8 F8 DA 5F 01 CB EE 21 01 6A 7E");
}

// DEFM without the closing quote keeps the bytes read, but the rest of its
// line is string text, so this one cannot carry an annotation of its own:
// probe lines check that the line counted two bytes in pass 1.
TEST(Data, UnterminatedStringKeepsItsBytes) {
    auto r = e2e::assemble({"\tDEFM \"AB", "DIFF\tEQU $-2", "PROBE\tEQU 1/DIFF"});
    EXPECT_EQ(r.error_codes(), (std::vector<int>{22, 30})) << r.text();
    EXPECT_EQ(r.status, 2);
}

}  // namespace
