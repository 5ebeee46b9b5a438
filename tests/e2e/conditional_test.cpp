// Conditional assembly, end to end: which part of an IF block is assembled
// (one expression or two joined by "="), what a skipped part does not do
// (define labels, obey control lines, call macros), ELSE and ENDIF in
// column 1, every transition of the block state with its errors, a block
// that spans an included file, and the listing of a skipped part.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using Lines = std::vector<std::string>;

using e2e::ProgramCase;

TEST(Conditional, SelectsTheAssembledPart) {
    const ProgramCase cases[] = {
        {"IF 0 assembles the IF part", {"\tIF 0", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF", "\tDEFB 3"}, "01 03"},
        {"IF 1 assembles the ELSE part", {"\tIF 1", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF", "\tDEFB 3"}, "02 03"},
        {"IF 5=5 assembles the IF part", {"\tIF 5=5", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF"}, "01"},
        {"IF 5=6 assembles the ELSE part", {"\tIF 5=6", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF"}, "02"},
        {"the sides compare as 16-bit values", {"\tIF 65536=0", "\tDEFB 1", "\tENDIF"}, "01"},
        {"a label defined earlier, in both passes",
         {"V\tEQU 2", "\tIF V=2", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF", "\tIF V-2", "\tDEFB 3", "\tENDIF"},
         "01 03"},
        {"a '=' in the comment is no sign", {"\tIF 1 ; a=b", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF"}, "02"},
        {"no ELSE: a false IF part is all skipped", {"\tIF 1", "\tDEFB 1", "\tENDIF", "\tDEFB 3"}, "03"},
        {"the text after ELSE and ENDIF is ignored",
         {"\tIF 1", "\tDEFB 1", "\tELSE junk", "\tDEFB 2", "\tENDIF junk", "\tDEFB 3"}, "02 03"},
        {"an IF in a skipped part is not looked at; the first ENDIF ends the block",
         {"\tIF 1", "\tIF 0", "\tDEFB 1", "\tENDIF", "\tDEFB 2"}, "02"},
        {"an IF in a skipped ELSE part is not looked at",
         {"\tIF 0", "\tDEFB 1", "\tELSE", "\tIF 0", "\tDEFB 2", "\tENDIF", "\tDEFB 3"}, "01 03"},
        {"ELSE and ENDIF in column 1 are labels, skipped or defined",
         {"\tIF 1", "\tDEFB 1", "ELSE\tDEFB 2", "\tELSE", "\tDEFB 3", "ENDIF", "\tENDIF", "\tDEFW ENDIF"},
         "03 01 00"},
        {"a skipped word that is neither mnemonic nor macro is not reported",
         {"\tIF 1", "\tFOO 1,2", "9X\tBAR", "\tENDIF", "\tNOP"}, "00"},
        {"a block after a block", {"\tIF 1", "\tDEFB 1", "\tENDIF", "\tIF 0", "\tDEFB 2", "\tENDIF"}, "02"},
    };
    e2e::expect_programs(cases);
}

TEST(Conditional, SkippedPartDoesNothing) {
    // A label of a skipped part stays undefined.
    auto labels = e2e::assemble({"\tIF 1", "XX\tNOP", "\tENDIF", "\tIF XX", "\tENDIF"});
    EXPECT_EQ(labels.error_codes(), std::vector<int>{23}) << labels.text();

    // A control line that would choose the TAP format is not obeyed.
    auto control = e2e::assemble({"\tIF 1", "*T 5", "\tELSE", "\tNOP", "\tENDIF"});
    ASSERT_EQ(control.status, 0) << control.text();
    EXPECT_TRUE(control.has("test.bin"));
    EXPECT_FALSE(control.has("test.tap"));

    // An include line is not obeyed (the file does not exist).
    auto include = e2e::assemble({"\tIF 1", "*F missing", "\tENDIF", "\tNOP"});
    EXPECT_EQ(include.status, 0) << include.text();

    // A macro is not called.
    auto call = e2e::assemble({"M\tMAC", "\tDEFB 9", "\tENDM", "\tIF 1", "\tM", "\tENDIF", "\tDEFB 1"});
    ASSERT_EQ(call.status, 0) << call.text();
    EXPECT_EQ(e2e::hex(call.file("test.bin")), "01");
}

TEST(Conditional, BlockSpansAnIncludedFile) {
    auto r = e2e::run({{"test.a80", e2e::source({"\tIF 0", "\tDEFB 1", "*F inc", "\tDEFB 4", "\tENDIF", "\tDEFB 5"})},
                       {"inc.a80", e2e::source({"\tDEFB 2", "\tELSE", "\tDEFB 3"})}});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file("test.bin")), "01 02 05");
}

// A source with faults, the errors in the order reported and the bytes
// counted by pass 1.
struct FaultCase {
    const char* what;
    Lines lines;
    std::vector<int> errors;
    std::size_t bytes;
};

TEST(Conditional, TransitionsAndErrors) {
    const FaultCase cases[] = {
        // (0, 1) with ELSE or ENDIF: unchanged, error 26.
        {"ELSE without IF", {"\tELSE", "\tDEFB 1"}, {26}, 1},
        {"ENDIF without IF", {"\tENDIF", "\tDEFB 1"}, {26}, 1},
        // (1, c) with ELSE: unchanged, error 26, whether the ELSE part is assembled or not.
        {"ELSE after an assembled ELSE part", {"\tIF 1", "\tELSE", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF"}, {26}, 2},
        {"ELSE after a skipped ELSE part", {"\tIF 0", "\tELSE", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF"}, {26}, 0},
        // (2, 1) and (1, 1) with IF: unchanged, error 26; the first ENDIF ends the one block.
        {"IF in an assembled IF part",
         {"\tIF 0", "\tIF 1", "\tDEFB 1", "\tENDIF", "\tDEFB 2", "\tENDIF"}, {26, 26}, 2},
        {"IF in an assembled ELSE part", {"\tIF 1", "\tELSE", "\tIF 1", "\tDEFB 1", "\tENDIF"}, {26}, 1},
        // ENDIF from (2, c) and (1, c) goes back to (0, 1): a second ENDIF is an error.
        {"ENDIF twice", {"\tIF 1", "\tENDIF", "\tENDIF", "\tDEFB 1"}, {26}, 1},
        // Faults in the condition; the block opens all the same.
        {"a label defined further down", {"\tIF LATER", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF", "LATER\tNOP"},
         {23}, 2},
        {"a label defined further down, right of the sign", {"\tIF 0=LATER", "\tENDIF", "LATER\tNOP"}, {23}, 1},
        {"a malformed expression", {"\tIF 1+)", "\tDEFB 1", "\tELSE", "\tDEFB 2", "\tENDIF"}, {5, 12}, 1},
        {"the first '=' is the sign even inside a character constant", {"\tIF \"=\"=61", "\tENDIF"}, {13, 12, 10, 12}, 0},
        {"=1 alone leaves the first side empty", {"\tIF =1", "\tENDIF"}, {5, 12}, 0},
        {"a parameter outside a macro", {"\tIF 0==1", "\tENDIF"}, {14, 12}, 0},
        {"a division by zero", {"\tIF 1/0", "\tENDIF"}, {30, 23}, 0},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble(c.lines);
        EXPECT_EQ(r.error_codes(), c.errors) << c.what << "\n" << r.text();
        EXPECT_EQ(e2e::counted_bytes(r), c.bytes) << c.what;
    }
}

TEST(Conditional, ErrorReportShowsTheSign) {
    // The sign is covered only while the first side is computed; the report
    // echoes the line as written.
    auto r = e2e::assemble({"\tIF LATER=1", "\tENDIF", "LATER\tNOP"});
    EXPECT_NE(r.text().find("\tIF LATER▓=1\n[test:1] Ошибка (23)"), std::string::npos) << r.text();
}

TEST(Conditional, ListingOfASkippedPart) {
    auto r = e2e::assemble({"\tIF 1", "\tNOP", "\tELSE", "\tHALT", "\tENDIF", "*C-", "\tIF 1", "\tNOP", "\tENDIF"});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_NE(r.listing().find("     │  off   │00:0001\t\tIF 1\n"
                               "     │  off   │00:0002\t\tNOP\n"
                               "     │        │00:0003\t\tELSE\n"
                               "00000│76      │00:0004\t\tHALT\n"
                               "     │        │00:0005\t\tENDIF\n"
                               "      │ 00:0006\t*C-\n"
                               "      │ 00:0007\t\tIF 1\n"
                               "      │ 00:0008\t\tNOP\n"
                               "      │ 00:0009\t\tENDIF\n"),
              std::string::npos)
        << r.listing();
}

}  // namespace
