// The data directives DEFB, DEFW, DEFM, DEFS and DEFR, end to end: the bytes
// of every operand form, the "?" operands and DEFR (whose bytes follow from
// the generator and the fragment table), and the failure rows with the
// bytes each failing line leaves emitted.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using Lines = std::vector<std::string>;

struct DataCase {
    const char* line;
    const char* bytes;
};

// One program: each row is a line and its bytes. After each row a line
// "ATn DEFW ATn" stores its own label, which pass 1 gave it: a row that
// counted other bytes in pass 1 than it stored in pass 2 shows up there.
const DataCase DATA[] = {
    // DEFB
    {"\tDEFB 255", "FF"},
    {"\tDEFB -128", "80"},
    {"\tDEFB 65535", "FF"},  // read as -1
    {"\tdefb 1,2,3", "01 02 03"},
    {"\tDEFB #10+1,%101", "11 05"},
    {"\tDEFB \"A\"", "41"},
    {"\tDEFB \",\",1", "2C 01"},  // the comma inside the quotes separates nothing
    {"\tDEFB \";\",\"\"\"", "3B 22"},  // nor does the ";" start a comment
    {"\tDEFB 1,", "01"},
    {"\tDEFB 7 ; comment, 8", "07"},
    {"\tDEFB", ""},
    // DEFW
    {"\tDEFW 300", "2C 01"},
    {"\tDEFW -1,#4000", "FF FF 00 40"},
    {"\tDEFW \"A\"", "41 00"},
    // DEFM
    {"\tDEFM \"AB\"", "41 42"},
    {"\tDEFM \"\"", ""},
    {"\tDEFM \"a;b,\"", "61 3B 62 2C"},
    {"\tDEFM \"AB\" ignored", "41 42"},
    {"\tDEFM \"\x80\xAF\xF0\"", "80 AF F0"},  // source bytes, untranslated
    // DEFS
    {"\tDEFS 3", "00 00 00"},
    {"\tDEFS 3,255", "FF FF FF"},
    {"\tDEFS 2,\"*\"", "2A 2A"},
    {"\tDEFS 0", ""},
    {"COUNT\tEQU 2", ""},
    {"\tDEFS COUNT+1,COUNT", "02 02 02"},
    {"\tDEFS 1,LATER", "09"},  // the fill is computed in pass 2
    {"LATER\tEQU 9", ""},
};

TEST(Data, EveryOperandForm) {
    Lines lines{"\tORG 0"};
    std::string expected;
    std::size_t offset = 0;
    auto append = [&](const std::string& bytes) {
        if (bytes.empty()) return;
        expected += (expected.empty() ? "" : " ") + bytes;
        offset += (bytes.size() + 1) / 3;
    };
    for (std::size_t i = 0; i < std::size(DATA); ++i) {
        lines.push_back(DATA[i].line);
        lines.push_back("AT" + std::to_string(i) + "\tDEFW AT" + std::to_string(i));
        append(DATA[i].bytes);
        append(e2e::hex(std::string{char(offset & 0xFF), char(offset >> 8)}));
    }
    auto r = e2e::assemble(lines);
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file("test.bin")), expected);
    for (std::size_t i = 0; i < std::size(DATA); ++i) {
        std::string listed = DATA[i].bytes;
        if (listed.size() > 11) listed.resize(11);  // the listing shows 4 bytes
        EXPECT_EQ(e2e::listed_code(r, int(2 * i) + 2), listed) << DATA[i].line;
    }
}

// The generator starts at 1 and is never reset, so "?" in pass 2 draws the
// numbers after those of pass 1 (41, 18467, 6334, 26500, ...); a DEFR
// reseeds it from its own address.
TEST(Data, RandomOperands) {
    const struct {
        const char* what;
        Lines lines;
        const char* bin;
    } cases[] = {
        {"DEFB ? takes the low byte of a draw", {"\tDEFB ?,?"}, "BE 84"},
        {"DEFW ? takes the whole draw", {"\tDEFW ?"}, "23 48"},
        {"the rest of a ? operand is not read", {"\tDEFB ?junk,1"}, "23 01"},
        {"after DEFR 0 the draws start from its address", {"\tORG #8000", "\tDEFR 0", "\tDEFB ?"}, "25"},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble(c.lines);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.text();
        EXPECT_EQ(e2e::hex(r.file("test.bin")), c.bin) << c.what;
    }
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

// A failing line: the error codes in the order reported and the bytes it
// left emitted, read from the listing when the error arises in pass 2. An
// error of pass 1 ends the run before pass 2; there probe lines check the
// address after the failing line: "DIFF EQU $-N" and "PROBE EQU 1/DIFF"
// divide by zero (error 30) exactly when $ is N ("PROBE EQU 1/$" when N is 0).
struct FailureCase {
    const char* what;
    Lines lines;
    std::vector<int> errors;
    int line;           // the failing line, for its listed bytes (0: pass 1, nothing listed)
    const char* bytes;  // "??" for a byte whose value does not matter
};

TEST(Data, Failures) {
    const FailureCase cases[] = {
        // DEFB
        {"DEFB 256", {"\tDEFB 256"}, {11}, 1, ""},
        {"DEFB -129", {"\tDEFB -129"}, {11}, 1, ""},
        {"a value out of range abandons the line", {"\tDEFB 1,300,2"}, {11}, 1, "01"},
        {"a malformed operand abandons the line", {"\tDEFB 1,#,2"}, {24, 12}, 1, "01"},
        {"an empty operand", {"\tDEFB 1,,2"}, {5, 12}, 1, "01"},
        {"an operator missing", {"\tDEFB 1 2"}, {13, 12}, 1, ""},
        {"a failed computation still emits a byte", {"\tDEFB 1/0,2"}, {30}, 1, "?? 02"},
        // DEFW
        {"DEFW with a malformed operand", {"\tDEFW 1,#"}, {24, 12}, 1, "01 00"},
        {"DEFW with a failed computation", {"\tDEFW 1/0,5"}, {30}, 1, "?? ?? 05 00"},
        // DEFM: the same in both passes, so reported in pass 1
        {"DEFM without an operand", {"\tDEFM"}, {2}, 0, ""},
        {"DEFM with only a comment", {"\tDEFM ; text"}, {2}, 0, ""},
        {"DEFM without quotes", {"\tDEFM AB", "PROBE\tEQU 1/$"}, {22, 30}, 0, ""},
        {"DEFM without the closing quote keeps the bytes read", {"\tDEFM \"AB", "DIFF\tEQU $-2", "PROBE\tEQU 1/DIFF"}, {22, 30}, 0, ""},
        // DEFS
        {"a fill above 255 fills with 0", {"\tDEFS 3,256"}, {11}, 1, "00 00 00"},
        {"a negative fill is out of range too", {"\tDEFS 3,-1"}, {11}, 1, "FF FF FF"},
        {"a malformed fill: the evaluator's error, fill 0", {"\tDEFS 2,#"}, {24}, 1, "00 00"},
        {"text after the fill", {"\tDEFS 3,1 2"}, {13}, 1, "00 00 00"},
        {"a count with a label defined further down emits nothing",
         {"\tDEFS LATER", "PROBE\tEQU 1/$", "LATER\tNOP"}, {23, 30}, 0, ""},
        {"a malformed count", {"\tDEFS #"}, {24, 12}, 0, ""},
        {"text after the count", {"\tDEFS 3 2"}, {13, 12}, 0, ""},
        {"a count whose computation fails", {"\tDEFS 1/0"}, {30, 23}, 0, ""},
        // After the count's error pass 1 goes on as pass 1: ENT is not obeyed there.
        {"pass 1 stays pass 1", {"\tDEFS LATER", "\tENT 5", "\tENT 6", "LATER\tNOP"}, {23}, 0, ""},
        // DEFR
        {"DEFR with a label defined further down emits nothing",
         {"\tDEFR LATER", "PROBE\tEQU 1/$", "LATER\tNOP"}, {23, 30}, 0, ""},
        {"DEFR with a malformed count", {"\tDEFR #"}, {24, 12}, 0, ""},
        {"DEFR with a count whose computation fails", {"\tDEFR 1/0"}, {30, 23}, 0, ""},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble(c.lines);
        EXPECT_EQ(r.error_codes(), c.errors) << c.what << "\n" << r.text();
        EXPECT_EQ(r.status, int(c.errors.size())) << c.what;
        if (c.line == 0) continue;
        const std::string listed = e2e::listed_code(r, c.line);
        const std::string expected = c.bytes;
        ASSERT_EQ(listed.size(), expected.size()) << c.what << ": " << listed;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] != '?') {
                EXPECT_EQ(listed[i], expected[i]) << c.what << ": " << listed;
            }
        }
    }
}

}  // namespace
