// The example programs, end to end: the whole object file of
// examples/demo.a80 and of both builds of examples/variant.a80 against bytes
// worked out by hand from the instruction encodings, and the start address
// that their ENT names.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"

namespace {

struct DemoRow {
    const char* line;   // the source line without its comment
    const char* bytes;  // what it assembles to
};

// Every line of the demo that emits bytes, in program order, with its address
// in the comment above it. Relative jumps: e = target - (address + 2).
// Labels: CLS #8059, RAINBOW #8074, MIDCOL #808C, PRINT #809E, PRLOOP #80A6,
// CELLADDR #80B4, PUTCHAR #80C3, COLOURS #8100, MSGTAB #8108, TITLE #812D,
// SUBTITLE #8139, LINE1 #814D, LINE2 #8169, LINE3 #8182, FOOTER #819A,
// COLOUR #81A6, STYLE #81A7.
// Constants: FOOTADR = 23*32+#5800 = #5AE0, RAINADR = 20*32+#5800 = #5A80,
// BACKATTR = 1*8+7 = #0F, TITLEATTR = 2*8+6+64 = #56, HIGHATTR = 1*8+6+64 = #4E,
// FOOTATTR = 0*8+7 = #07, SCRHIGH = #4000/256 = #40, ATTRHIGH = #5800/256 = #58.
const DemoRow DEMO[] = {
    // ---- The program ----
    {"START\tDI", "F3"},                        // #8000
    {"\tLD\tA,BLUE", "3E 01"},                  // #8001
    {"\tOUT\t(BORDER),A", "D3 FE"},             // #8003
    {"\tCALL\tCLS", "CD 59 80"},                // #8005
    {"\tCALL\tRAINBOW", "CD 74 80"},            // #8008
    {"\tLD\tIX,MSGTAB", "DD 21 08 81"},         // #800B
    {"NEXTMSG\tLD\tA,(IX+REC_COL)", "DD 7E 00"},  // #800F
    {"\tCP\tENDMARK", "FE FF"},                 // #8012
    {"\tJR\tZ,MSGDONE", "28 22"},               // #8014: #8038 - #8016
    {"\tLD\tL,(IX+REC_TEXT)", "DD 6E 04"},      // #8016
    {"\tLD\tH,(IX+REC_TEXTH)", "DD 66 05"},     // #8019
    {"\tBIT\t7,A", "CB 7F"},                    // #801C
    {"\tCALL\tNZ,MIDCOL", "C4 8C 80"},          // #801E
    {"\tLD\tC,A", "4F"},                        // #8021
    {"\tLD\tB,(IX+REC_ROW)", "DD 46 01"},       // #8022
    {"\tLD\tA,(IX+REC_STYLE)", "DD 7E 03"},     // #8025
    {"\tLD\t(STYLE),A", "32 A7 81"},            // #8028
    {"\tLD\tA,(IX+REC_ATTR)", "DD 7E 02"},      // #802B
    {"\tCALL\tPRINT", "CD 9E 80"},              // #802E
    {"\tLD\tDE,REC_SIZE", "11 06 00"},          // #8031
    {"\tADD\tIX,DE", "DD 19"},                  // #8034
    {"\tJR\tNEXTMSG", "18 D7"},                 // #8036: #800F - #8038 = -41
    {"MSGDONE\tLD\tHL,FOOTADR", "21 E0 5A"},    // #8038
    {"\tLD\tB,SCRWIDTH", "06 20"},              // #803B
    {"FLASHON\tSET\t7,(HL)", "CB FE"},          // #803D
    {"\tINC\tHL", "23"},                        // #803F
    {"\tDJNZ\tFLASHON", "10 FB"},               // #8040: #803D - #8042 = -5
    {"\tEI", "FB"},                             // #8042
    {"WAITKEY\tLD\tA,KEYROW", "3E 7F"},         // #8043
    {"\tIN\tA,(BORDER)", "DB FE"},              // #8045
    {"\tRRCA", "0F"},                           // #8047
    {"\tJR\tC,WAITKEY", "38 F9"},               // #8048: #8043 - #804A = -7
    {"\tLD\tHL,FOOTADR", "21 E0 5A"},           // #804A
    {"\tLD\tB,SCRWIDTH", "06 20"},              // #804D
    {"FLASHOFF\tRES\t7,(HL)", "CB BE"},         // #804F
    {"\tINC\tHL", "23"},                        // #8051
    {"\tDJNZ\tFLASHOFF", "10 FB"},              // #8052: #804F - #8054 = -5
    {"\tLD\tA,WHITE", "3E 07"},                 // #8054
    {"\tOUT\t(BORDER),A", "D3 FE"},             // #8056
    {"\tRET", "C9"},                            // #8058
    // ---- CLS ----
    {"CLS\tLD\tHL,SCREEN", "21 00 40"},         // #8059
    {"\tLD\tDE,SCREEN+1", "11 01 40"},          // #805C
    {"\tLD\tBC,SCRLEN-1", "01 FF 17"},          // #805F
    {"\tLD\t(HL),0", "36 00"},                  // #8062
    {"\tLDIR", "ED B0"},                        // #8064
    {"\tLD\tHL,ATTRS", "21 00 58"},             // #8066
    {"\tLD\tDE,ATTRS+1", "11 01 58"},           // #8069
    {"\tLD\tBC,ATTRLEN-1", "01 FF 02"},         // #806C
    {"\tLD\t(HL),BACKATTR", "36 0F"},           // #806F
    {"\tLDIR", "ED B0"},                        // #8071
    {"\tRET", "C9"},                            // #8073
    // ---- RAINBOW ----
    {"RAINBOW\tLD\tHL,RAINADR", "21 80 5A"},    // #8074
    {"\tLD\tIX,COLOURS", "DD 21 00 81"},        // #8077
    {"\tLD\tC,8", "0E 08"},                     // #807B
    {"RAINCOL\tLD\tA,(IX+0)", "DD 7E 00"},      // #807D
    {"\tINC\tIX", "DD 23"},                     // #8080
    {"\tLD\tB,4", "06 04"},                     // #8082
    {"RAINCELL\tLD\t(HL),A", "77"},             // #8084
    {"\tINC\tHL", "23"},                        // #8085
    {"\tDJNZ\tRAINCELL", "10 FC"},              // #8086: #8084 - #8088 = -4
    {"\tDEC\tC", "0D"},                         // #8088
    {"\tJR\tNZ,RAINCOL", "20 F2"},              // #8089: #807D - #808B = -14
    {"\tRET", "C9"},                            // #808B
    // ---- MIDCOL ----
    {"MIDCOL\tPUSH\tHL", "E5"},                 // #808C
    {"\tLD\tD,H", "54"},                        // #808D
    {"\tLD\tE,L", "5D"},                        // #808E
    {"\tXOR\tA", "AF"},                         // #808F
    {"\tLD\tB,A", "47"},                        // #8090
    {"\tLD\tC,A", "4F"},                        // #8091
    {"\tCPIR", "ED B1"},                        // #8092
    {"\tSCF", "37"},                            // #8094
    {"\tSBC\tHL,DE", "ED 52"},                  // #8095
    {"\tLD\tA,SCRWIDTH", "3E 20"},              // #8097
    {"\tSUB\tL", "95"},                         // #8099
    {"\tSRL\tA", "CB 3F"},                      // #809A
    {"\tPOP\tHL", "E1"},                        // #809C
    {"\tRET", "C9"},                            // #809D
    // ---- PRINT ----
    {"PRINT\tLD\t(COLOUR),A", "32 A6 81"},      // #809E
    {"\tEX\tDE,HL", "EB"},                      // #80A1
    {"\tCALL\tCELLADDR", "CD B4 80"},           // #80A2
    {"\tEX\tDE,HL", "EB"},                      // #80A5
    {"PRLOOP\tLD\tA,(HL)", "7E"},               // #80A6
    {"\tINC\tHL", "23"},                        // #80A7
    {"\tOR\tA", "B7"},                          // #80A8
    {"\tRET\tZ", "C8"},                         // #80A9
    {"\tCP\t\" \"", "FE 20"},                   // #80AA
    {"\tJP\tC,PRLOOP", "DA A6 80"},             // #80AC
    {"\tCALL\tPUTCHAR", "CD C3 80"},            // #80AF
    {"\tJR\tPRLOOP", "18 F2"},                  // #80B2: #80A6 - #80B4 = -14
    // ---- CELLADDR ----
    {"CELLADDR\tLD\tA,B", "78"},                // #80B4
    {"\tAND\t%00011000", "E6 18"},              // #80B5
    {"\tOR\tSCRHIGH", "F6 40"},                 // #80B7
    {"\tLD\tH,A", "67"},                        // #80B9
    {"\tLD\tA,B", "78"},                        // #80BA
    {"\tAND\t%00000111", "E6 07"},              // #80BB
    {"\tRRCA", "0F"},                           // #80BD
    {"\tRRCA", "0F"},                           // #80BE
    {"\tRRCA", "0F"},                           // #80BF
    {"\tADD\tA,C", "81"},                       // #80C0
    {"\tLD\tL,A", "6F"},                        // #80C1
    {"\tRET", "C9"},                            // #80C2
    // ---- PUTCHAR ----
    {"PUTCHAR\tPUSH\tBC", "C5"},                // #80C3
    {"\tPUSH\tHL", "E5"},                       // #80C4
    {"\tPUSH\tDE", "D5"},                       // #80C5
    {"\tLD\tL,A", "6F"},                        // #80C6
    {"\tLD\tH,0", "26 00"},                     // #80C7
    {"\tADD\tHL,HL", "29"},                     // #80C9
    {"\tADD\tHL,HL", "29"},                     // #80CA
    {"\tADD\tHL,HL", "29"},                     // #80CB
    {"\tLD\tDE,FONT", "11 00 3C"},              // #80CC
    {"\tADD\tHL,DE", "19"},                     // #80CF
    {"\tPOP\tDE", "D1"},                        // #80D0
    {"\tPUSH\tDE", "D5"},                       // #80D1
    {"\tLD\tA,(STYLE)", "3A A7 81"},            // #80D2
    {"\tLD\tC,A", "4F"},                        // #80D5
    {"\tLD\tB,CHARLINES", "06 08"},             // #80D6
    {"PUTLOOP\tLD\tA,(HL)", "7E"},              // #80D8
    {"\tBIT\t0,C", "CB 41"},                    // #80D9
    {"\tJR\tZ,PLAIN", "28 03"},                 // #80DB: #80E0 - #80DD = 3
    {"\tSRL\tA", "CB 3F"},                      // #80DD
    {"\tOR\t(HL)", "B6"},                       // #80DF
    {"PLAIN\tLD\t(DE),A", "12"},                // #80E0
    {"\tINC\tHL", "23"},                        // #80E1
    {"\tINC\tD", "14"},                         // #80E2
    {"\tDJNZ\tPUTLOOP", "10 F3"},               // #80E3: #80D8 - #80E5 = -13
    {"\tBIT\t1,C", "CB 49"},                    // #80E5
    {"\tJR\tZ,PAINT", "28 04"},                 // #80E7: #80ED - #80E9 = 4
    {"\tDEC\tD", "15"},                         // #80E9
    {"\tLD\tA,#FF", "3E FF"},                   // #80EA
    {"\tLD\t(DE),A", "12"},                     // #80EC
    {"PAINT\tPOP\tDE", "D1"},                   // #80ED
    {"\tLD\tA,D", "7A"},                        // #80EE
    {"\tRRCA", "0F"},                           // #80EF
    {"\tRRCA", "0F"},                           // #80F0
    {"\tRRCA", "0F"},                           // #80F1
    {"\tAND\t%00000011", "E6 03"},              // #80F2
    {"\tOR\tATTRHIGH", "F6 58"},                // #80F4
    {"\tLD\tH,A", "67"},                        // #80F6
    {"\tLD\tL,E", "6B"},                        // #80F7
    {"\tLD\tA,(COLOUR)", "3A A6 81"},           // #80F8
    {"\tLD\t(HL),A", "77"},                     // #80FB
    {"\tINC\tE", "1C"},                         // #80FC
    {"\tPOP\tHL", "E1"},                        // #80FD
    {"\tPOP\tBC", "C1"},                        // #80FE
    {"\tRET", "C9"},                            // #80FF
    // ---- Data ----
    {"COLOURS\tDEFB\tBLACK*8,BLUE*8,RED*8,MAGENTA*8", "00 08 10 18"},  // #8100
    {"\tDEFB\tGREEN*8,CYAN*8,YELLOW*8,WHITE*8", "20 28 30 38"},      // #8104
    {"MSGTAB\tDEFB\tCENTRED,2,TITLEATTR,BOLD+UNDERLINE", "80 02 56 03"},  // #8108
    {"\tDEFW\tTITLE", "2D 81"},                                      // #810C
    {"\tDEFB\tCENTRED,4,BACKATTR,0", "80 04 0F 00"},                 // #810E
    {"\tDEFW\tSUBTITLE", "39 81"},                                   // #8112
    {"\tDEFB\t3,8,BACKATTR,0", "03 08 0F 00"},                       // #8114
    {"\tDEFW\tLINE1", "4D 81"},                                      // #8118
    {"\tDEFB\t3,10,BACKATTR,0", "03 0A 0F 00"},                      // #811A
    {"\tDEFW\tLINE2", "69 81"},                                      // #811E
    {"\tDEFB\t3,12,HIGHATTR,BOLD", "03 0C 4E 01"},                   // #8120
    {"\tDEFW\tLINE3", "82 81"},                                      // #8124
    {"\tDEFB\tCENTRED,FOOTROW,FOOTATTR,0", "80 17 07 00"},           // #8126
    {"\tDEFW\tFOOTER", "9A 81"},                                     // #812A
    {"\tDEFB\tENDMARK", "FF"},                                       // #812C
    // #812D, 11 characters
    {"TITLE\tDEFM\t\"ORBASM DEMO\"", "4F 52 42 41 53 4D 20 44 45 4D 4F"},
    {"\tDEFB\t0", "00"},  // #8138
    // #8139, 19 characters
    {"SUBTITLE\tDEFM\t\"Z80 cross-assembler\"", "5A 38 30 20 63 72 6F 73 73 2D 61 73 73 65 6D 62 6C 65 72"},
    {"\tDEFB\t0", "00"},  // #814C
    // #814D, 27 characters
    {"LINE1\tDEFM\t\"Labels, EQU and expressions\"",
     "4C 61 62 65 6C 73 2C 20 45 51 55 20 61 6E 64 20 65 78 70 72 65 73 73 69 6F 6E 73"},
    {"\tDEFB\t0", "00"},  // #8168
    // #8169, 24 characters
    {"LINE2\tDEFM\t\"IX tables, DJNZ and LDIR\"",
     "49 58 20 74 61 62 6C 65 73 2C 20 44 4A 4E 5A 20 61 6E 64 20 4C 44 49 52"},
    {"\tDEFB\t0", "00"},  // #8181
    // #8182, 23 characters
    {"LINE3\tDEFM\t\"Drawn with the ROM font\"",
     "44 72 61 77 6E 20 77 69 74 68 20 74 68 65 20 52 4F 4D 20 66 6F 6E 74"},
    {"\tDEFB\t0", "00"},  // #8199
    // #819A, 11 characters
    {"FOOTER\tDEFM\t\"Press SPACE\"", "50 72 65 73 73 20 53 50 41 43 45"},
    {"\tDEFB\t0", "00"},           // #81A5
    {"COLOUR\tDEFS\t1", "00"},     // #81A6
    {"STYLE\tDEFS\t1", "00"},      // #81A7
};                                 // #81A8: the end, 424 bytes

constexpr unsigned DEMO_ORG = 0x8000;
constexpr unsigned DEMO_START = 0x8000;  // START

std::string demo_text() {
    std::ifstream in(PROJECT_SOURCE_DIR "/examples/demo.a80", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the demo that can emit bytes: each line without its comment
// and trailing blanks, leaving out empty lines and the placement and EQU
// directives (no string of the demo holds a ';').
std::vector<std::string> demo_code_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find(';'));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        if (line.empty()) continue;
        if (line.find("\tEQU\t") != std::string::npos || line.find("\tORG\t") != std::string::npos ||
            line.find("\tENT\t") != std::string::npos)
            continue;
        lines.push_back(line);
    }
    return lines;
}

std::size_t byte_count(const char* hex) { return (std::string(hex).size() + 1) / 3; }

// The table speaks for every line of the demo that emits bytes, in order,
// so that the comparison below covers the whole program.
TEST(Example, TableFollowsTheDemoSource) {
    const std::string text = demo_text();
    ASSERT_FALSE(text.empty()) << "examples/demo.a80 not found";
    std::vector<std::string> rows;
    for (const auto& row : DEMO) rows.push_back(row.line);
    EXPECT_EQ(demo_code_lines(text), rows);
}

TEST(Example, DemoAssemblesToTheTabledBytes) {
    const std::string text = demo_text();
    ASSERT_FALSE(text.empty()) << "examples/demo.a80 not found";
    auto r = e2e::run({{"test.a80", text}});
    ASSERT_EQ(r.status, 0) << r.text();
    ASSERT_TRUE(r.has("test.bin")) << r.text();
    const std::string& bin = r.file("test.bin");

    std::string expected;
    for (const auto& row : DEMO) expected += (expected.empty() ? "" : " ") + std::string(row.bytes);
    EXPECT_EQ(e2e::hex(bin), expected);

    // Row by row, so that a difference names its line and address.
    std::size_t offset = 0;
    for (const auto& row : DEMO) {
        const std::size_t n = byte_count(row.bytes);
        const std::string got = offset < bin.size() ? e2e::hex(std::string_view(bin).substr(offset, n)) : "";
        EXPECT_EQ(got, row.bytes) << "#" << std::hex << std::uppercase << DEMO_ORG + offset << "  " << row.line;
        offset += n;
    }
    EXPECT_EQ(bin.size(), offset);

    const std::string start = "\nСтарт: " + std::to_string(DEMO_START) + "\n";
    EXPECT_NE(r.text().find(start), std::string::npos) << r.text();
}

// examples/variant.a80: four expansions of PRINTAT, 15 bytes each:
// LD A,22 (3E 16), RST 16 (D7), LD A,row (3E r), RST 16, LD A,column
// (3E c), RST 16, LD HL,text (21 lo hi), CALL PRSTR (CD lo hi).
// Demo build: PRSTR #8042, TITLE #8049, LINE1 #8057, LINE2 #8071, NOTE #8086.
const char* const VARIANT_DEMO[] = {
    "3E 02", "CD 01 16",                                           // #8000 LD A,2; CALL CHANOPEN
    "3E 16 D7 3E 02 D7 3E 09 D7 21 49 80 CD 42 80",                // #8005 PRINTAT 2,9,TITLE
    "3E 16 D7 3E 05 D7 3E 03 D7 21 57 80 CD 42 80",                // #8014 PRINTAT 5,3,LINE1
    "3E 16 D7 3E 07 D7 3E 03 D7 21 71 80 CD 42 80",                // #8023 PRINTAT 7,3,LINE2
    "3E 16 D7 3E 15 D7 3E 0B D7 21 86 80 CD 42 80",                // #8032 PRINTAT 21,11,NOTE
    "C9",                                                          // #8041 RET
    "7E B7 C8 D7 23 18 F9",                                        // #8042 PRSTR; JR back by 7
    "4F 52 42 41 53 4D 20 4D 41 43 52 4F 53 00",                   // #8049 "ORBASM MACROS"
    "41 20 6D 61 63 72 6F 20 70 72 69 6E 74 73 20 65 76 65 72 79 20 6C 69 6E 65 00",  // #8057
    "49 46 20 73 65 6C 65 63 74 73 20 74 68 65 20 62 75 69 6C 64 00",                 // #8071
    "44 65 6D 6F 20 62 75 69 6C 64 00",                            // #8086 "Demo build"
};
// Full build: the border lines add four bytes after CALL CHANOPEN, so
// everything behind them lies four bytes further: PRSTR #8046, TITLE #804D,
// LINE1 #805B, LINE2 #8075, NOTE #808A.
const char* const VARIANT_FULL[] = {
    "3E 02", "CD 01 16",                                           // #8000
    "3E 04", "D3 FE",                                              // #8005 LD A,GREEN; OUT (BORDER),A
    "3E 16 D7 3E 02 D7 3E 09 D7 21 4D 80 CD 46 80",                // #8009
    "3E 16 D7 3E 05 D7 3E 03 D7 21 5B 80 CD 46 80",                // #8018
    "3E 16 D7 3E 07 D7 3E 03 D7 21 75 80 CD 46 80",                // #8027
    "3E 16 D7 3E 15 D7 3E 0B D7 21 8A 80 CD 46 80",                // #8036
    "C9",                                                          // #8045
    "7E B7 C8 D7 23 18 F9",                                        // #8046
    "4F 52 42 41 53 4D 20 4D 41 43 52 4F 53 00",                   // #804D
    "41 20 6D 61 63 72 6F 20 70 72 69 6E 74 73 20 65 76 65 72 79 20 6C 69 6E 65 00",  // #805B
    "49 46 20 73 65 6C 65 63 74 73 20 74 68 65 20 62 75 69 6C 64 00",                 // #8075
    "46 75 6C 6C 20 62 75 69 6C 64 00",                            // #808A "Full build"
};

TEST(Example, VariantAssemblesBothBuilds) {
    std::ifstream in(PROJECT_SOURCE_DIR "/examples/variant.a80", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string demo = read.str();
    const std::string choice = "BUILD\tEQU\tDEMO";
    const std::size_t at = demo.find(choice);
    ASSERT_NE(at, std::string::npos) << "examples/variant.a80 not found, or without its BUILD line";
    std::string full = demo;
    full.replace(at, choice.size(), "BUILD\tEQU\tFULL");

    struct Build {
        const char* name;
        const std::string& text;
        std::span<const char* const> rows;
    } builds[] = {{"demo", demo, VARIANT_DEMO}, {"full", full, VARIANT_FULL}};
    for (const auto& b : builds) {
        auto r = e2e::run({{"test.a80", b.text}});
        ASSERT_EQ(r.status, 0) << b.name << "\n" << r.text();
        std::string expected;
        for (const char* row : b.rows) expected += (expected.empty() ? "" : " ") + std::string(row);
        EXPECT_EQ(e2e::hex(r.file("test.bin")), expected) << b.name;
        EXPECT_NE(r.text().find("\nСтарт: 32768\n"), std::string::npos) << b.name << "\n" << r.text();
    }
}

}  // namespace
