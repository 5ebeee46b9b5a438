// The arithmetic and logic instructions, end to end: every encoding of
// ADD, ADC, SUB, SBC, AND, XOR, OR, CP, INC and DEC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"

namespace {

struct EncodingCase {
    const char* line;
    const char* bytes;  // as the listing shows them
};

// Assembles every row as one line of one source and compares the listing's
// code column line by line and the object file as a whole.
void expect_encodings(const std::vector<EncodingCase>& cases) {
    std::vector<std::string> lines;
    std::string expected;
    for (const auto& c : cases) {
        lines.push_back(c.line);
        if (*c.bytes != '\0') expected += (expected.empty() ? "" : " ") + std::string(c.bytes);
    }
    auto r = e2e::assemble(lines);
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_EQ(e2e::hex(r.file("test.bin")), expected);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(e2e::listed_code(r, int(i) + 1), cases[i].bytes) << cases[i].line;
}

// Every form with every register, pair and displacement limit, in upper,
// lower and mixed case; the last rows are spellings around the operands.
const std::vector<EncodingCase> ARITHMETIC = {
    // ADD A,s
    {"\tADD A,B", "80"},
    {"\tadd a,c", "81"},
    {"\tAdD a,D", "82"},
    {"\tADD A,E", "83"},
    {"\tadd a,h", "84"},
    {"\tAdD a,L", "85"},
    {"\tADD A,A", "87"},
    {"\tadd a,(hl)", "86"},
    {"\tAdD a,(Ix+127)", "DD 86 7F"},
    {"\tADD A,(IY-128)", "FD 86 80"},
    {"\tadd a,255", "C6 FF"},
    // ADC A,s
    {"\tAdC a,B", "88"},
    {"\tADC A,C", "89"},
    {"\tadc a,d", "8A"},
    {"\tAdC a,E", "8B"},
    {"\tADC A,H", "8C"},
    {"\tadc a,l", "8D"},
    {"\tAdC a,A", "8F"},
    {"\tADC A,(HL)", "8E"},
    {"\tadc a,(ix-128)", "DD 8E 80"},
    {"\tAdC a,(Iy+127)", "FD 8E 7F"},
    {"\tADC A,-128", "CE 80"},
    // SUB s
    {"\tsub b", "90"},
    {"\tSuB c", "91"},
    {"\tSUB D", "92"},
    {"\tsub e", "93"},
    {"\tSuB h", "94"},
    {"\tSUB L", "95"},
    {"\tsub a", "97"},
    {"\tSuB (hL)", "96"},
    {"\tSUB (IX+127)", "DD 96 7F"},
    {"\tsub (iy-128)", "FD 96 80"},
    {"\tSuB 0", "D6 00"},
    // SBC A,s
    {"\tSBC A,B", "98"},
    {"\tsbc a,c", "99"},
    {"\tSbC a,D", "9A"},
    {"\tSBC A,E", "9B"},
    {"\tsbc a,h", "9C"},
    {"\tSbC a,L", "9D"},
    {"\tSBC A,A", "9F"},
    {"\tsbc a,(hl)", "9E"},
    {"\tSbC a,(Ix-128)", "DD 9E 80"},
    {"\tSBC A,(IY+127)", "FD 9E 7F"},
    {"\tsbc a,200", "DE C8"},
    // AND s
    {"\tAnD b", "A0"},
    {"\tAND C", "A1"},
    {"\tand d", "A2"},
    {"\tAnD e", "A3"},
    {"\tAND H", "A4"},
    {"\tand l", "A5"},
    {"\tAnD a", "A7"},
    {"\tAND (HL)", "A6"},
    {"\tand (ix+127)", "DD A6 7F"},
    {"\tAnD (iY-128)", "FD A6 80"},
    {"\tAND -1", "E6 FF"},
    // XOR s
    {"\txor b", "A8"},
    {"\tXoR c", "A9"},
    {"\tXOR D", "AA"},
    {"\txor e", "AB"},
    {"\tXoR h", "AC"},
    {"\tXOR L", "AD"},
    {"\txor a", "AF"},
    {"\tXoR (hL)", "AE"},
    {"\tXOR (IX-128)", "DD AE 80"},
    {"\txor (iy+127)", "FD AE 7F"},
    {"\tXoR 127", "EE 7F"},
    // OR s
    {"\tOR B", "B0"},
    {"\tor c", "B1"},
    {"\tOr D", "B2"},
    {"\tOR E", "B3"},
    {"\tor h", "B4"},
    {"\tOr L", "B5"},
    {"\tOR A", "B7"},
    {"\tor (hl)", "B6"},
    {"\tOr (Ix+127)", "DD B6 7F"},
    {"\tOR (IY-128)", "FD B6 80"},
    {"\tor 1", "F6 01"},
    // CP s
    {"\tCp B", "B8"},
    {"\tCP C", "B9"},
    {"\tcp d", "BA"},
    {"\tCp E", "BB"},
    {"\tCP H", "BC"},
    {"\tcp l", "BD"},
    {"\tCp A", "BF"},
    {"\tCP (HL)", "BE"},
    {"\tcp (ix-128)", "DD BE 80"},
    {"\tCp (Iy+127)", "FD BE 7F"},
    {"\tCP 65535", "FE FF"},
    // INC s, INC ss
    {"\tinc b", "04"},
    {"\tInC c", "0C"},
    {"\tINC D", "14"},
    {"\tinc e", "1C"},
    {"\tInC h", "24"},
    {"\tINC L", "2C"},
    {"\tinc a", "3C"},
    {"\tInC (hL)", "34"},
    {"\tINC (IX+127)", "DD 34 7F"},
    {"\tinc (iy-128)", "FD 34 80"},
    {"\tInC bC", "03"},
    {"\tINC DE", "13"},
    {"\tinc hl", "23"},
    {"\tInC sP", "33"},
    {"\tINC IX", "DD 23"},
    {"\tinc iy", "FD 23"},
    // DEC s, DEC ss
    {"\tDeC b", "05"},
    {"\tDEC C", "0D"},
    {"\tdec d", "15"},
    {"\tDeC e", "1D"},
    {"\tDEC H", "25"},
    {"\tdec l", "2D"},
    {"\tDeC a", "3D"},
    {"\tDEC (HL)", "35"},
    {"\tdec (ix-128)", "DD 35 80"},
    {"\tDeC (iY+127)", "FD 35 7F"},
    {"\tDEC BC", "0B"},
    {"\tdec de", "1B"},
    {"\tDeC hL", "2B"},
    {"\tDEC SP", "3B"},
    {"\tdec ix", "DD 2B"},
    {"\tDeC iY", "FD 2B"},
    // ADD HL,ss, ADD IX,ss, ADD IY,ss
    {"\tADD HL,BC", "09"},
    {"\tadd hl,de", "19"},
    {"\tAdD hL,hL", "29"},
    {"\tADD HL,SP", "39"},
    {"\tadd ix,bc", "DD 09"},
    {"\tAdD iX,dE", "DD 19"},
    {"\tADD IX,IX", "DD 29"},
    {"\tadd ix,sp", "DD 39"},
    {"\tAdD iY,bC", "FD 09"},
    {"\tADD IY,DE", "FD 19"},
    {"\tadd iy,iy", "FD 29"},
    {"\tAdD iY,sP", "FD 39"},
    // ADC HL,ss, SBC HL,ss
    {"\tADC HL,BC", "ED 4A"},
    {"\tadc hl,de", "ED 5A"},
    {"\tAdC hL,hL", "ED 6A"},
    {"\tADC HL,SP", "ED 7A"},
    {"\tsbc hl,bc", "ED 42"},
    {"\tSbC hL,dE", "ED 52"},
    {"\tSBC HL,HL", "ED 62"},
    {"\tsbc hl,sp", "ED 72"},
    // Spellings
    {"\tADD A,(IX)", "DD 86 00"},
    {"\tADD A ,B", "80"},
    {"\tAND #0F", "E6 0F"},
    {"\tOR (IY-2)", "FD B6 FE"},
    {"\tSBC A,5", "DE 05"},
    {"\tCP \"A\"", "FE 41"},
    {"\tADD HL,BC;comment", "09"},
    {"\tADD HL,BC ; comment", "09"},
    {"\tADC HL,DE;", "ED 5A"},
    {"\tINC HL\t;count", "23"},
    {"\tDEC (IX)", "DD 35 00"},
};

TEST(Arithmetic, EveryFormAssemblesToItsBytes) { expect_encodings(ARITHMETIC); }

}  // namespace
