// Load instructions, end to end: every form of LD with every register and
// pair it accepts, and the faults with the bytes they leave emitted.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using e2e::EncodingCase;
using e2e::FailureCase;

const EncodingCase LOADS[] = {
    // LD r,r'
    {"\tLD B,B", "40"}, {"\tLD B,C", "41"}, {"\tld b,d", "42"}, {"\tLD B,e", "43"},
    {"\tLD B,H", "44"}, {"\tLD B,L", "45"}, {"\tLD B,A", "47"},
    {"\tLD C,B", "48"}, {"\tLD c,c", "49"}, {"\tLD C,D", "4A"}, {"\tLD C,E", "4B"},
    {"\tLD C,h", "4C"}, {"\tLD C,L", "4D"}, {"\tLD C,A", "4F"},
    {"\tLD D,B", "50"}, {"\tLD D,C", "51"}, {"\tLd D,D", "52"}, {"\tLD d,E", "53"},
    {"\tLD D,H", "54"}, {"\tLD D,L", "55"}, {"\tLD D,A", "57"},
    {"\tLD E,B", "58"}, {"\tLD E,C", "59"}, {"\tLD E,D", "5A"}, {"\tLD E,E", "5B"},
    {"\tLD E,H", "5C"}, {"\tlD e,l", "5D"}, {"\tLD E,A", "5F"},
    {"\tLD H,B", "60"}, {"\tLD H,C", "61"}, {"\tLD H,D", "62"}, {"\tLD H,E", "63"},
    {"\tLD h,H", "64"}, {"\tLD H,L", "65"}, {"\tLD H,a", "67"},
    {"\tLD L,B", "68"}, {"\tLD L,c", "69"}, {"\tLD L,D", "6A"}, {"\tLD L,E", "6B"},
    {"\tLD L,H", "6C"}, {"\tLD L,L", "6D"}, {"\tLD l,A", "6F"},
    {"\tLD A,B", "78"}, {"\tLD A,C", "79"}, {"\tLD A,D", "7A"}, {"\tld a,e", "7B"},
    {"\tLD A,H", "7C"}, {"\tLD A,L", "7D"}, {"\tLD A , A", "7F"},
    // LD r,n
    {"\tLD A,5", "3E 05"}, {"\tLD B,#FF", "06 FF"}, {"\tld c,-128", "0E 80"}, {"\tLD D,255", "16 FF"},
    {"\tLD E,%101", "1E 05"}, {"\tLD H,\"A\"", "26 41"}, {"\tLD L,0", "2E 00"}, {"\tLD a,-1", "3E FF"},
    // LD r,(HL)
    {"\tLD B,(HL)", "46"}, {"\tLD C,(hl)", "4E"}, {"\tLD D,( HL )", "56"}, {"\tLD E,(HL)", "5E"},
    {"\tLD H,(HL)", "66"}, {"\tLD L,(Hl)", "6E"}, {"\tLD A,(HL)", "7E"}, {"\tld a,(hl)", "7E"},
    // LD r,(IX+d), LD r,(IY+d)
    {"\tLD B,(IX+127)", "DD 46 7F"}, {"\tld c,(ix-128)", "DD 4E 80"}, {"\tLD D,(IY+127)", "FD 56 7F"},
    {"\tLD E,(Iy-128)", "FD 5E 80"}, {"\tLD H,(IX)", "DD 66 00"}, {"\tLD L,(IX+2)", "DD 6E 02"},
    {"\tLD A,(IX+5)", "DD 7E 05"}, {"\tLD A,( iy + 0 )", "FD 7E 00"}, {"\tLD A,(IY-1)", "FD 7E FF"},
    {"\tLD A,(IX)", "DD 7E 00"},
    // LD A from (BC), (DE), (nn); I and R
    {"\tLD A,(BC)", "0A"}, {"\tld a,(de)", "1A"}, {"\tLD A,( bc )", "0A"},
    {"\tLD A,(#1234)", "3A 34 12"}, {"\tLD A,(BCD)", "3A 21 43"}, {"\tLD A,(IXTAB)", "3A CD AB"},
    {"\tLD A,(#40", "3A 40 00"},
    {"\tLD A,I", "ED 57"}, {"\tld a,r", "ED 5F"}, {"\tLD I,A", "ED 47"}, {"\tLd R,a", "ED 4F"},
    {"\tLD I,A ;vector", "ED 47"},
    // LD (HL),r and LD (HL),n
    {"\tLD (HL),B", "70"}, {"\tLD (HL),C", "71"}, {"\tLD (hl),d", "72"}, {"\tLD (HL),E", "73"},
    {"\tLD (HL),H", "74"}, {"\tLD ( HL ),L", "75"}, {"\tLD (HL),A", "77"},
    {"\tLD (HL),5", "36 05"}, {"\tld (hl),-1", "36 FF"},
    // LD (IX+d),r, LD (IY+d),r, LD (IX+d),n, LD (IY+d),n
    {"\tLD (IX+0),B", "DD 70 00"}, {"\tld (ix+1),c", "DD 71 01"}, {"\tLD (IX-1),D", "DD 72 FF"},
    {"\tLD (IX+127),E", "DD 73 7F"}, {"\tLD (IY-128),H", "FD 74 80"}, {"\tLD (Iy+3),L", "FD 75 03"},
    {"\tLD (IY-1),A", "FD 77 FF"}, {"\tLD (IX),A", "DD 77 00"},
    {"\tLD (IX+1),5", "DD 36 01 05"}, {"\tLD (IY-128),255", "FD 36 80 FF"}, {"\tLD (ix+127),-128", "DD 36 7F 80"},
    // LD (BC),A, LD (DE),A, LD (nn),A
    {"\tLD (BC),A", "02"}, {"\tld (de),a", "12"}, {"\tLD ( BC ) , A", "02"},
    {"\tLD (#1234),A", "32 34 12"}, {"\tLD (BCD),A", "32 21 43"}, {"\tLD ( #40 ) , a", "32 40 00"},
    // LD (nn),pair
    {"\tLD (#40),HL", "22 40 00"}, {"\tld (#40),ix", "DD 22 40 00"}, {"\tLD (#40),Iy", "FD 22 40 00"},
    {"\tLD (#40),BC", "ED 43 40 00"}, {"\tLD (#40),de", "ED 53 40 00"}, {"\tLD (#40),SP", "ED 73 40 00"},
    // LD pair,nn
    {"\tLD BC,#1234", "01 34 12"}, {"\tld de,#1234", "11 34 12"}, {"\tLD HL,#1234", "21 34 12"},
    {"\tLD IX,#1234", "DD 21 34 12"}, {"\tLD iy,#1234", "FD 21 34 12"}, {"\tLD SP,#1234", "31 34 12"},
    {"\tLD Sp,LOOP", "31 00 80"},
    // LD pair,(nn); no ')' is required
    {"\tLD BC,(#40)", "ED 4B 40 00"}, {"\tLD DE,(#40)", "ED 5B 40 00"}, {"\tLD HL,(#40)", "2A 40 00"},
    {"\tLD IX,(#40)", "DD 2A 40 00"}, {"\tld iy,( #40 )", "FD 2A 40 00"}, {"\tLD SP,(#40)", "ED 7B 40 00"},
    {"\tLD HL,(#40", "2A 40 00"},
    // LD SP,HL, LD SP,IX, LD SP,IY
    {"\tLD SP,HL", "F9"}, {"\tld sp,ix", "DD F9"}, {"\tLD SP,IY", "FD F9"},
    // Labels for the forms above
    {"BCD\tEQU #4321", ""}, {"IXTAB\tEQU #ABCD", ""}, {"LOOP\tEQU #8000", ""},
};

TEST(Loads, EveryFormAssemblesToItsBytes) { e2e::expect_encodings(LOADS, false); }


// Each line is assembled alone at address 0. After errors in pass 1 the
// listing shows no code, so for those rows only the number of bytes is checked.
const FailureCase LOAD_FAILURES[] = {
    // Destination missing or not a name
    {"\tLD", {2}, 1, ""},
    {"\tLD ;nothing", {2}, 1, ""},
    {"\tLD ,A", {1}, 1, ""},
    // No comma after the destination
    {"\tLD A", {29}, 1, ""},
    {"\tLD A B", {29}, 1, ""},
    {"\tLD HL 5", {29}, 1, ""},
    {"\tLD HLX,1", {29}, 1, ""},
    {"\tLD (BC) A", {29}, 1, "02"},
    {"\tLD (DE)", {29}, 1, "12"},
    {"\tLD (HL)", {29}, 1, ""},
    {"\tLD (IX+1) A", {29}, 1, "DD"},
    {"\tLD (#40)", {29}, 1, ""},
    // No such register or pair
    {"\tLD F,A", {1}, 1, ""},
    {"\tLD x,1", {1}, 1, ""},
    {"\tLD AF,BC", {1}, 1, ""},
    {"\tLD IZ,1", {1}, 1, ""},
    {"\tLD HX,1", {1}, 1, ""},
    // I and R take A only
    {"\tLD R,B", {1}, 1, ""},
    {"\tLD i,AF", {1}, 1, ""},
    {"\tLD I,", {2}, 1, ""},
    // ')' missing after (BC), (DE), (HL)
    {"\tLD (BC,A", {41}, 1, "02"},
    {"\tLD (de ,A", {41}, 1, "12"},
    {"\tLD (HL,A", {41}, 1, ""},
    {"\tLD A,(BC", {41}, 1, ""},
    {"\tLD A,(HL", {41}, 1, ""},
    {"\tLD A,(DE+1)", {41}, 1, ""},
    {"\tLD B,(HL", {41}, 1, "46"},
    // Faulty displacements
    {"\tLD (IX+200),A", {4, 3}, 1, "DD"},
    {"\tLD (IX+128),B", {4, 3}, 1, "DD"},
    {"\tLD (IY-129),A", {4, 3}, 1, "FD"},
    {"\tLD (IY+1,A", {41, 3}, 1, "FD"},
    {"\tLD (IX*2),A", {3}, 1, "DD"},
    {"\tLD A,(IX+128)", {4, 3}, 1, "DD 7E"},
    {"\tLD B,(IY-129)", {4, 3}, 1, "FD 46"},
    {"\tLD A,(IX+2+3)", {41, 3}, 1, "DD 7E"},
    // Sources that the destination does not take
    {"\tLD (BC),B", {1}, 1, "02"},
    {"\tLD (DE),", {1}, 1, "12"},
    {"\tLD (HL),(HL)", {1}, 1, ""},
    {"\tLD (IX+1),(HL)", {1}, 1, "DD"},
    {"\tLD (#40),B", {1}, 1, ""},
    {"\tLD (#40),", {2}, 1, ""},
    {"\tLD (#40),AF", {1}, 1, ""},
    {"\tLD (#40),HLX", {1}, 1, ""},
    {"\tLD SP,HLOOP", {1}, 1, ""},
    {"\tLD SP,IXA", {1}, 1, ""},
    {"\tLD B,(BC)", {1}, 1, ""},
    {"\tLD C,(HX)", {1}, 1, ""},
    {"\tLD D,(IZ+1)", {1}, 1, ""},
    // Faults found only when pass 2 reads the expression
    {"\tLD (#40,A", {41}, 2, ""},
    {"\tLD BC,5!", {13, 12}, 2, "01"},
    {"\tLD IX,(5!", {13, 12}, 2, "DD 2A"},
    {"\tLD DE,(5!)", {13, 12}, 2, "ED 5B"},
    {"\tLD SP,5!", {13, 12}, 2, "31"},
    {"\tLD A,(5!)", {13, 12}, 2, ""},
    {"\tLD (5!),A", {13, 12}, 2, ""},
    {"\tLD H,5!", {13, 12}, 2, ""},
    {"\tLD E,", {5, 12}, 2, ""},
    {"\tLD B,I", {16, 12}, 2, ""},
    {"\tLD A,256", {11}, 2, ""},
    {"\tLD B,-129", {11}, 2, ""},
    {"\tLD (HL),300", {11}, 2, ""},
    {"\tLD (IX+1),256", {11}, 2, "DD"},
};

TEST(Loads, FaultsReportTheirErrorsAndKeepWhatWasEmitted) { e2e::expect_failures(LOAD_FAILURES); }

}  // namespace
