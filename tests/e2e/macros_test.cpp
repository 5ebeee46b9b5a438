// Macros, end to end: definitions with MAC and ENDM, calls binding the
// parameters =0 to =9, what pass 1 sees of them, line numbers and file
// names inside an expansion, where reading goes on after it, every failure
// row with its code, control lines in a body, and the listing of a
// definition, a call and its expansion with and without *M-.
#include <gtest/gtest.h>

#include <map>

#include "harness.hpp"

namespace {

using Lines = std::vector<std::string>;

using e2e::ProgramCase;

TEST(Macros, CallsBindTheirParameters) {
    const ProgramCase cases[] = {
        {"three arguments are =0, =1 and =2", {"M\tMAC", "\tDEFB =2,=1,=0", "\tENDM", "\tM 1,2,3"}, "03 02 01"},
        {"ten arguments bind =0 to =9",
         {"M\tMAC", "\tDEFB =0,=1,=2,=3,=4,=5,=6,=7,=8,=9", "\tENDM", "\tM 10,11,12,13,14,15,16,17,18,19"},
         "0A 0B 0C 0D 0E 0F 10 11 12 13"},
        {"each call binds afresh", {"M\tMAC", "\tDEFB =0", "\tENDM", "\tM 1", "\tM 2", "\tM 3"}, "01 02 03"},
        {"arguments are expressions, with blanks around the commas",
         {"V\tEQU 4", "M\tMAC", "\tDEFW =0,=1", "\tENDM", "\tM V*2+1 , \"A\" ; comment"}, "09 00 41 00"},
        {"an argument may use a label defined after the call",
         {"M\tMAC", "\tDEFW =0", "\tENDM", "\tM LATER", "LATER\tNOP"}, "02 00 00"},
        {"a call without arguments and without parameters", {"M\tMAC", "\tNOP", "\tNOP", "\tENDM", "\tM", "\tM"},
         "00 00 00 00"},
        {"a body is assembled as ordinary lines: instructions, IF blocks, $",
         {"M\tMAC", "\tIF 0==1", "\tLD A,=0", "\tELSE", "\tJR $", "\tENDIF", "\tENDM", "\tM 7,1", "\tM 7,0"},
         "18 FE 3E 07"},
        {"a macro name used in an expression is its number",
         {"AA\tMAC", "\tENDM", "BB\tMAC", "\tENDM", "\tDEFB AA,BB"}, "00 01"},
        // In pass 1 every parameter is 0, so pass 1 counts the IF part of
        // both calls and pass 2 assembles the ELSE part of the first: parts of
        // the same size leave the label after them where pass 1 put it.
        {"an IF on a parameter chooses between parts of the same size",
         {"M\tMAC", "\tIF 0==0", "\tLD A,B", "\tELSE", "\tLD A,C", "\tENDIF", "\tENDM", "\tM 1", "\tM 0",
          "AFTER\tDEFW AFTER"},
         "79 78 02 00"},
        {"the definition in a skipped part is not recorded, the one assembled is",
         {"\tIF 1", "M\tMAC", "\tDEFB 1", "\tENDM", "\tELSE", "M\tMAC", "\tDEFB 2", "\tENDM", "\tENDIF", "\tM"}, "02"},
    };
    e2e::expect_programs(cases);
}

TEST(Macros, MissingParameterNamesItsDigit) {
    auto r = e2e::assemble({"M\tMAC", "\tDEFB =0,=3", "\tENDM", "N\tMAC", "\tDEFB =2", "\tENDM", "\tM 1,2,3", "\tN",
                            "\tN 1,2"});
    // Each 37 is followed by the 12 of DEFB.
    EXPECT_EQ(r.error_codes(), (std::vector<int>{37, 12, 37, 12, 37, 12})) << r.text();
    const std::string text = r.text();
    const auto three = text.find("[test:34464] Ошибка (37): =3 - параметр МАКРО не определён\n");
    const auto two = text.find("[test:34464] Ошибка (37): =2 - параметр МАКРО не определён\n", three);
    EXPECT_NE(three, std::string::npos) << text;
    EXPECT_NE(two, std::string::npos) << text;
    EXPECT_NE(text.find("=2 - параметр", two + 1), std::string::npos) << text;
}

TEST(Macros, LineNumbersAndFilesOfAnExpansion) {
    // The macro lives in an included file; the body's errors carry the
    // numbers from 34464 and the calling file's name; after the expansion
    // reading goes on in the calling file with the call's number plus one.
    auto r = e2e::run({{"test.a80", e2e::source({"*F lib", "\tNOP", "\tSHOW 1", "\tHALT 1", "\tSHOW 2"})},
                       {"lib.a80", e2e::source({"SHOW\tMAC", "\tDEFB =0", "\tNOP 5", "\tENDM"})}});
    EXPECT_EQ(r.error_codes(), (std::vector<int>{20, 20, 20})) << r.text();
    const std::string text = r.text();
    const auto first = text.find("\tNOP ▓5\n[test:34465] Ошибка (20)");
    const auto after = text.find("\tHALT ▓1\n[test:4] Ошибка (20)", first);
    const auto second = text.find("\tNOP ▓5\n[test:34465] Ошибка (20)", after);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(after, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
}

TEST(Macros, ListingOfDefinitionCallAndExpansion) {
    const Lines body = {"PR\tMAC",     // 1
                        "\tLD A,=0",   // 2
                        "; note",      // 3
                        "\tENDM",      // 4
                        "\tPR 5",      // 5
                        "\tNOP"};      // 6
    const std::string full =
        "     \xB3        \xB3" "00:0001\tPR\tMAC\r\n"
        "     \xB3........\xB3" "00:0002\t\tLD A,=0\r\n"
        "     \xB3........\xB3" "00:0003\t; note\r\n"
        "     \xB3        \xB3" "00:0004\t\tENDM\r\n"
        "M\x80\x8A\x90\x8E\xB3........\xB3" "00:0005\t\tPR 5\r\n"
        "00000\xB3" "3E05    \xB3" "00:MAKPO\t\tLD A,=0\r\n"
        "     \xB3        \xB3" "00:MAKPO\t; note\r\n"
        "     \xB3........\xB3" "00:MAKPO\t\tENDM\r\n"
        "00002\xB3" "00      \xB3" "00:0006\t\tNOP\r\n"
        "     \xB3        \xB3" "00:0007\t\r\n";  // the line end the loader appends
    auto r = e2e::assemble(body);
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string& listing = r.file("test.lst");
    const std::string pass1 = e2e::utf8_to_cp866("\r\nПроход:01   Ошибок:00\r\n\r\n");
    const std::string pass2 = e2e::utf8_to_cp866("\r\nПроход:02   Ошибок:00\r\n");
    const auto from = listing.find(pass1);
    const auto to = listing.find(pass2);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(listing.substr(from + pass1.size(), to - from - pass1.size()), full) << r.listing();

    // Under *M- the expansion is not listed and the call shows its address.
    Lines quiet = {"*M-"};
    quiet.insert(quiet.end(), body.begin(), body.end());
    const std::string expected_quiet =
        "     \xB3        \xB3" "00:0001\t*M-\r\n"
        "     \xB3        \xB3" "00:0002\tPR\tMAC\r\n"
        "     \xB3........\xB3" "00:0003\t\tLD A,=0\r\n"
        "     \xB3........\xB3" "00:0004\t; note\r\n"
        "     \xB3        \xB3" "00:0005\t\tENDM\r\n"
        "00000\xB3........\xB3" "00:0006\t\tPR 5\r\n"
        "00002\xB3" "00      \xB3" "00:0007\t\tNOP\r\n"
        "     \xB3        \xB3" "00:0008\t\r\n";
    auto q = e2e::assemble(quiet);
    ASSERT_EQ(q.status, 0) << q.text();
    const std::string& quiet_listing = q.file("test.lst");
    const auto qfrom = quiet_listing.find(pass1);
    const auto qto = quiet_listing.find(pass2);
    ASSERT_NE(qfrom, std::string::npos);
    ASSERT_NE(qto, std::string::npos);
    EXPECT_EQ(quiet_listing.substr(qfrom + pass1.size(), qto - qfrom - pass1.size()), expected_quiet) << q.listing();
}

TEST(Macros, ControlLineInABodyIsObeyedAtDefinitionAndExpansion) {
    auto r = e2e::assemble({"M\tMAC",    // 1
                            "*L-",       // 2: obeyed here, so lines 2 to 4 are not listed
                            "\tNOP",     // 3
                            "\tENDM",    // 4
                            "*L+",       // 5
                            "\tDEFB 1",  // 6
                            "\tM",       // 7: listed before the expansion switches the listing off
                            "\tDEFB 2"});  // 8
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file("test.bin")), "01 00 02");
    const std::string listing = r.listing();
    for (const char* listed : {"00:0001\tM\tMAC\n", "00:0005\t*L+\n", "00:0006\t\tDEFB 1\n", "00:0007\t\tM\n"})
        EXPECT_NE(listing.find(listed), std::string::npos) << listed << "\n" << listing;
    for (const char* unlisted : {"00:0002", "00:0003", "00:0004", "00:MAKPO", "00:0008"})
        EXPECT_EQ(listing.find(unlisted), std::string::npos) << unlisted << "\n" << listing;
}

// A source with faults: the errors in the order reported, whether the run
// was stopped (exit status 1 with the abort text), and the bytes counted by
// the last pass (not checked for a stopped run).
struct FaultCase {
    const char* what;
    Lines lines;
    std::vector<int> errors;
    bool fatal;
    std::size_t bytes;
};

TEST(Macros, FailureRows) {
    const FaultCase cases[] = {
        {"9: a body word that is no mnemonic", {"M\tMAC", "\tFOO 1", "\tNOP", "\tENDM"}, {9}, false, 0},
        {"12: a malformed argument, then 19", {"M\tMAC", "\tENDM", "\tM 1+)", "\tNOP"}, {5, 12, 19}, false, 1},
        {"15: an eleventh argument, then 19", {"M\tMAC", "\tENDM", "\tM 0,1,2,3,4,5,6,7,8,9,10", "\tNOP"}, {15, 19},
         false, 1},
        {"19: a name that is no macro", {"\tFOO", "\tNOP"}, {19}, false, 1},
        {"19: a macro called before its MAC line", {"\tM", "M\tMAC", "\tNOP", "\tENDM"}, {19}, false, 0},
        {"28: MAC without a label, the body is still passed over", {"\tMAC", "\tNOP", "\tENDM", "\tNOP"}, {28}, false, 1},
        {"33: MAC inside a body", {"M\tMAC", "\tMAC", "\tENDM", "\tNOP"}, {33}, false, 1},
        {"34: ENDM outside a body", {"\tENDM", "\tNOP"}, {34}, false, 1},
        {"35: ENDM in column 1 is a label, the body runs to the end", {"M\tMAC", "\tNOP", "ENDM", "\tNOP"}, {36, 35},
         true, 0},
        {"35: a body without ENDM", {"\tNOP", "M\tMAC", "\tNOP"}, {35}, true, 0},
        {"36: a label in a body", {"M\tMAC", "LBL\tNOP", "\tENDM"}, {36}, false, 0},
        {"39: a macro name marked global", {"*G", "M\tMAC", "\tENDM", "\tM", "\tNOP"}, {39}, false, 1},
        {"40: an unknown control line in a body", {"M\tMAC", "*Q", "\tENDM"}, {40}, false, 0},
        {"44: a call reached inside an expansion", {"AA\tMAC", "\tNOP", "\tENDM", "BB\tMAC", "\tAA", "\tENDM", "\tBB"},
         {9, 44}, true, 0},
        {"17: a label called as a macro, then 19", {"LBL\tNOP", "\tLBL"}, {17, 19}, false, 1},
        {"38: a command that does not begin with a letter, then 19", {"\t1X", "\tNOP"}, {38, 19}, false, 1},
        {"37: a parameter not given, then the 12 of DEFB", {"M\tMAC", "\tDEFB =0", "\tENDM", "\tM"}, {37, 12}, false, 0},
        {"14: a parameter outside an expansion, then the 12 of DEFB", {"\tDEFB =0"}, {14, 12}, false, 0},
        {"8: a second definition of the name", {"M\tMAC", "\tENDM", "M\tMAC", "\tENDM"}, {8}, false, 0},
        // Parameters are 0 in pass 1, so a body whose size depends on them
        // moves the labels after the call in pass 2; pass 1 gave them their
        // values, and every reference would use the wrong address.
        {"49: DEFS on a parameter moves the label after the call",
         {"PAD\tMAC", "\tDEFS =0", "\tENDM", "\tPAD 10", "LAB\tNOP", "\tDEFW LAB"}, {49}, false, 13},
        {"49: an IF on a parameter chooses parts of other sizes in the two passes",
         {"M\tMAC", "\tIF 0==0", "\tDEFB 1,1", "\tELSE", "\tDEFB 2", "\tENDIF", "\tENDM", "\tM 5", "AFTER\tDEFW AFTER"},
         {49}, false, 3},
        {"49: once per divergence, at its first label; not for the names that EQU without $ and MAC take",
         {"PAD\tMAC", "\tDEFS =0", "\tENDM", "\tPAD 3", "K\tEQU 5", "N\tMAC", "\tENDM", "L1", "L2\tNOP ; code"},
         {49}, false, 4},
        {"49: two moved bodies, one report each",
         {"PAD\tMAC", "\tDEFS =0", "\tENDM", "\tPAD 3", "L1\tNOP", "L2\tNOP", "\tPAD 2", "L3\tNOP", "L4\tNOP"},
         {49, 49}, false, 9},
        {"11 alone: an error that drops a line's bytes moves the labels after it without a 49",
         {"\tLD A,256", "L1\tNOP", "L2\tNOP", "L3\tDEFW L1"}, {11}, false, 4},
        {"11 on a label's own line, then the labels it moved",
         {"L0\tLD A,256", "L1\tNOP", "L2\tDEFW L1"}, {11}, false, 3},
        {"an ordinary error and, further on, a moved body: both, once each",
         {"PAD\tMAC", "\tDEFS =0", "\tENDM", "\tLD A,256", "L1\tNOP", "L2\tNOP", "\tPAD 5", "L3\tNOP", "L4\tNOP"},
         {11, 49}, false, 9},
        {"37 and 12 alone: a missing argument drops the line's bytes, the labels after it stay quiet",
         {"M\tMAC", "\tDEFB =0,=1", "\tENDM", "\tM 1", "L1\tNOP", "L2\tDEFW L1"}, {37, 12}, false, 4},
        {"49: EQU $ after a moved body",
         {"PAD\tMAC", "\tDEFS =0", "\tENDM", "\tPAD 3", "HERE\tEQU $", "\tDEFW HERE"}, {49}, false, 5},
        {"49: a label that pass 1 defined on a line that pass 2 skips",
         {"OPEN\tMAC", "\tIF 0==0", "\tENDM", "\tOPEN 1", "LAB\tNOP", "\tENDIF", "\tJP LAB"}, {49}, false,
         3},
        {"49: the same through $, and a run of such lines gives one",
         {"PAD\tMAC", "\tDEFS =0", "\tENDM", "\tPAD 3", "\tIF $=0", "LAB\tNOP", "LAB2\tNOP",
          "\tENDIF", "\tJP LAB"},
         {49}, false, 6},
        {"49 at the end of the text: code that only pass 1 saw, with no label in it",
         {"OPEN\tMAC", "\tIF 0==0", "\tENDM", "CLOSE\tMAC", "\tENDIF", "\tENDM", "\tOPEN 1", "\tNOP",
          "\tCLOSE"},
         {49}, false, 0},
        {"49: a label in a page that only pass 1 selected",
         {"OPEN\tMAC", "\tIF 0==0", "\tENDM", "\tORG #C000", "\tOPEN 1", "*P3", "\tENDIF", "LAB\tNOP", "\tJP LAB"},
         {49}, false, 0xC004},
        {"49: a label on a line that pass 1 skipped",
         {"M\tMAC", "\tIF 0==0", "\tNOP", "\tENDIF", "\tENDM", "\tM 1", "\tIF $=0", "LAB\tDEFB 1", "\tENDIF"}, {49},
         false, 1},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble(c.lines);
        EXPECT_EQ(r.error_codes(), c.errors) << c.what << "\n" << r.text();
        EXPECT_EQ(r.status, c.fatal ? 1 : static_cast<int>(c.errors.size())) << c.what;
        EXPECT_EQ(r.text().find("Aссемблированиe прекращено!") != std::string::npos, c.fatal) << c.what;
        if (!c.fatal) {
            EXPECT_EQ(e2e::counted_bytes(r), c.bytes) << c.what;
        }
    }
}

TEST(Macros, AMovedLabelIsReportedAtItsLineAndNoObjectIsWritten) {
    auto r = e2e::assemble({"PAD\tMAC", "\tDEFS =0", "\tENDM", "\tORG #8000", "\tPAD 10", "LAB\tNOP", "\tDEFW LAB"});
    EXPECT_EQ(r.status, 1);
    const std::string report = "LAB▓\tNOP\n[test:6] Ошибка (49): Адрес метки во втором проходе отличается от первого\n";
    EXPECT_NE(r.text().find("\n" + report), std::string::npos) << r.text();
    EXPECT_NE(r.listing().find(report), std::string::npos) << r.listing();
    EXPECT_FALSE(r.has("test.bin"));
}

TEST(Macros, ALabelThatPassTwoNeverMeetsIsReportedAtTheEndOfTheText) {
    // Pass 1 includes the file (the parameter is 0 there), pass 2 skips the
    // include line: the included labels are never met, and the one report
    // names the first of them.
    auto r = e2e::run({{"test.a80", e2e::source({"OPEN\tMAC", "\tIF 0==0", "\tENDM", "\tOPEN 1", "*F inc", "\tENDIF"})},
                       {"inc.a80", e2e::source({"INLAB\tNOP", "NEXT\tNOP"})}});
    EXPECT_EQ(r.error_codes(), std::vector<int>{49}) << r.text();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.text().find("\nINLAB▓\tNOP\n[test:8] Ошибка (49)"), std::string::npos) << r.text();
}

TEST(Macros, OneTypoInALargeSourceGivesOneReport) {
    // A few thousand routines with labels, macro calls and references, and one
    // operand out of range near the top: the line loses its two bytes in pass
    // 2, which moves every label after it, and only the typo is reported.
    Lines lines = {"ADDTO\tMAC", "\tLD A,(=0)", "\tADD A,=1", "\tLD (=0),A", "\tENDM", "\tORG #6000",
                   "\tJP R0", "VAR\tDEFB 0", "\tLD A,256"};
    for (int i = 0; i < 2500; ++i) {
        const std::string name = "R" + std::to_string(i);
        lines.insert(lines.end(), {name + "\tLD B,10", name + "L\tADDTO VAR," + std::to_string(i % 200), "\tDJNZ " + name + "L",
                                   "\tCALL R" + std::to_string((i * 7) % 2500), "\tRET"});
    }
    auto r = e2e::assemble(lines);
    EXPECT_EQ(r.error_codes(), std::vector<int>{11}) << r.text().substr(0, 2000);
    EXPECT_EQ(r.status, 1);
}

TEST(Macros, FileLinesInABodyStopTheExpansion) {
    // Both are obeyed at definition: *B places its bytes, *F goes on with the
    // body in the included file (where this ENDM stands). An expansion that
    // reaches either stops the run.
    const std::map<std::string, std::string> sources[] = {
        {{"test.a80", e2e::source({"M\tMAC", "*B data.bin", "\tENDM", "\tNOP", "\tM"})}, {"data.bin", "\x01\x02"}},
        {{"test.a80", e2e::source({"M\tMAC", "*F lib", "\tNOP", "\tM"})}, {"lib.a80", e2e::source({"\tNOP", "\tENDM"})}},
    };
    for (const auto& files : sources) {
        auto r = e2e::run(files);
        EXPECT_EQ(r.error_codes(), std::vector<int>{47}) << r.text();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.text().find("\n*▓"), std::string::npos) << r.text();
        EXPECT_NE(r.text().find("[test:34464] Ошибка (47)"), std::string::npos) << r.text();
    }
}

TEST(Macros, The65thDefinitionIsOutOfMemory) {
    Lines lines;
    for (int i = 0; i < 65; ++i) {
        lines.push_back("M" + std::to_string(i) + "\tMAC");
        lines.push_back("\tENDM");
    }
    auto sixty_four = e2e::assemble(Lines(lines.begin(), lines.end() - 2));
    EXPECT_EQ(sixty_four.status, 0) << sixty_four.text();
    auto r = e2e::assemble(lines);
    EXPECT_EQ(r.error_codes(), std::vector<int>{7}) << r.text();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.text().find("[test:129] Ошибка (7)"), std::string::npos) << r.text();
}

}  // namespace

TEST(Macros, AnIfLeftOpenInABodyDoesNotCarryTheExpansionOn) {
    // The body opens an IF that is false at its ENDM (=0 is 0 in pass 1, 1 in
    // pass 2, and vice versa). ENDM still ends the expansion, and the block
    // stays open after it until the caller's ELSE and ENDIF; the lines after
    // the body are assembled once, in both passes alike. The two parts have
    // the same size, so that the passes end on the same address.
    const struct {
        const char* what;
        Lines lines;
        const char* bin;
    } cases[] = {
        {"false in pass 1",
         {"PR\tMAC", "\tIF 1==0", "\tDEFB 1", "\tENDM", "\tDEFB 9", "\tPR 1", "\tDEFB 2", "\tELSE", "\tDEFB 3,3", "\tENDIF",
          "\tDEFB 7"},
         "09 01 02 07"},
        {"false in pass 2",
         {"PR\tMAC", "\tIF 0==0", "\tDEFB 1", "\tENDM", "\tDEFB 9", "\tPR 1", "\tDEFB 2", "\tELSE", "\tDEFB 3,3", "\tENDIF",
          "\tDEFB 7"},
         "09 03 03 07"},
    };
    for (const auto& c : cases) {
        auto r = e2e::assemble(c.lines);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.text();
        EXPECT_EQ(e2e::hex(r.file("test.bin")), c.bin) << c.what;
        EXPECT_NE(r.listing().find("00:0007\t\tDEFB 2"), std::string::npos) << c.what << "\n" << r.listing();
    }
}
