// Jumps, calls, returns and restarts, end to end: every encoding, the
// relative-jump range and its measure under DISP and across 0xFFFF, and the
// faults with the bytes they leave emitted.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using e2e::EncodingCase;
using e2e::FailureCase;

// Assembled as one source from the top (address 0), in this order.
const EncodingCase JUMPS[] = {
    // JP nn, JP cc,nn
    {"\tJP #1234", "C3 34 12"},
    {"\tjp nz,#1234", "C2 34 12"},
    {"\tJp Z,#1234", "CA 34 12"},
    {"\tJP nc, #1234", "D2 34 12"},
    {"\tJP C,TARGET", "DA 34 12"},
    {"\tjp po,#1234", "E2 34 12"},
    {"\tJP Pe,#1234", "EA 34 12"},
    {"\tJP P,#1234", "F2 34 12"},
    {"\tJP m , #1234", "FA 34 12"},
    {"\tJP NZERO", "C3 5A 5A"},  // a label, not NZ
    // JP (HL), JP (IX), JP (IY)
    {"\tJP (HL)", "E9"},
    {"\tjp (hl)", "E9"},
    {"\tJP ( ix )", "DD E9"},
    {"\tJp (Iy)", "FD E9"},
    // CALL nn, CALL cc,nn
    {"\tCALL #1234", "CD 34 12"},
    {"\tcall NZ,#1234", "C4 34 12"},
    {"\tCALL z,#1234", "CC 34 12"},
    {"\tCall NC,#1234", "D4 34 12"},
    {"\tCALL C,C1", "DC C1 C1"},
    {"\tCALL C1", "CD C1 C1"},  // a label, not C
    {"\tCALL PO,#1234", "E4 34 12"},
    {"\tcall pe,#1234", "EC 34 12"},
    {"\tCALL p,#1234", "F4 34 12"},
    {"\tCALL M,#1234", "FC 34 12"},
    {"\tCALL PEEK", "CD EF BE"},  // a label, not PE
    // RET, RET cc
    {"\tRET", "C9"},
    {"\tret ;back", "C9"},
    {"\tRET NZ", "C0"},
    {"\tret z", "C8"},
    {"\tRet Nc", "D0"},
    {"\tRET C", "D8"},
    {"\tRET po", "E0"},
    {"\tRET PE", "E8"},
    {"\tRET P", "F0"},
    {"\tret M", "F8"},
    // JR e, JR cc,e: offsets from the address after the two bytes
    {"\tJR $", "18 FE"},
    {"\tjr nz,$", "20 FE"},
    {"\tJr Z,$+2", "28 00"},
    {"\tJR nc,$+129", "30 7F"},
    {"\tJR C,$-126", "38 80"},
    {"\tJR $+129", "18 7F"},
    {"\tJR $-126", "18 80"},
    {"\tJR CALC", "18 00"},  // labels, not C and Z
    {"CALC\tNOP", "00"},
    {"\tJR Z1", "18 00"},
    {"Z1\tNOP", "00"},
    {"NZLOOP\tJR NZLOOP", "18 FE"},
    // DJNZ e
    {"\tDJNZ $", "10 FE"},
    {"\tdjnz $+129", "10 7F"},
    {"\tDjnz $-126", "10 80"},
    {"DLOOP\tDJNZ DLOOP", "10 FE"},
    // RST p
    {"\tRST 0", "C7"},
    {"\trst 8", "CF"},
    {"\tRST #10", "D7"},
    {"\tRst 24", "DF"},
    {"\tRST #20", "E7"},
    {"\tRST 40", "EF"},
    {"\tRST \"0\"", "F7"},
    {"\tRST #38", "FF"},
    {"\tRST 56", "FF"},
    {"\tRST %111000", "FF"},
    {"\tRST 8 ;call", "CF"},
    // Labels for the absolute forms above
    {"TARGET\tEQU #1234", ""},
    {"NZERO\tEQU #5A5A", ""},
    {"C1\tEQU #C1C1", ""},
    {"PEEK\tEQU #BEEF", ""},
    // Under DISP the offset is measured from the displaced address
    {"\tDISP #6000", ""},
    {"\tJR #6010", "18 0E"},
    {"\tJR INDISP", "18 00"},
    {"INDISP\tNOP", "00"},
    {"\tENDD", ""},
    // Across the end of the address space the short way is taken
    {"\tORG #FFF0", ""},
    {"\tJR 5", "18 13"},
    {"\tDJNZ -2", "10 0A"},
    {"\tJR NC,#FFF0", "30 FA"},
};

TEST(Jumps, EveryFormAssemblesToItsBytes) { e2e::expect_encodings(JUMPS, false); }


// Each line is assembled alone at address 0, followed by the label LBL.
// After errors in pass 1 the listing shows no code and pass 1 evaluates no
// expression, so for those rows only the number of bytes can be checked.
const FailureCase JUMP_FAILURES[] = {
    {"\tRET NZX", {25}, 1, ""},
    {"\tret x", {25}, 1, ""},
    {"\tCALL NZ", {29}, 1, ""},
    {"\tJP Z ;where", {29}, 1, ""},
    {"\tJP 5!", {13, 12}, 2, "C3"},
    {"\tCALL #12+", {5, 12}, 2, "CD"},
    {"\tCALL LBL,5", {25}, 1, "CD 00 00"},
    {"\tJP LBL,5", {25}, 1, "C3 00 00"},
    {"\tJP 1/0", {30}, 2, "C3 00 00"},
    {"\tJP (BC)", {1}, 1, ""},
    {"\tJP (H)", {1}, 1, ""},
    {"\tJP (IZ)", {1}, 1, ""},
    {"\tJP (", {2}, 1, ""},
    {"\tJP (IX+0)", {41}, 1, "DD E9"},
    {"\tJP (HL", {41}, 1, "E9"},
    {"\tJR NZ", {29}, 1, ""},
    {"\tJR C;far", {29}, 1, ""},
    {"\tJR 5!", {13, 1}, 2, ""},
    {"\tJR $+130", {21}, 2, ""},
    {"\tJR $-127", {21}, 2, ""},
    {"\tJR NC,$+130", {21}, 2, ""},
    {"\tJR 1/0", {30}, 2, "18 00"},
    {"\tJR PO,LBL", {25}, 1, "18 00"},  // PO is no JR condition
    {"\tDJNZ 5!", {13, 1}, 2, ""},
    {"\tDJNZ", {5, 1}, 2, ""},
    {"\tDJNZ $+130", {21}, 2, ""},
    {"\tDJNZ $-127", {21}, 2, ""},
    {"\tRST 38", {1}, 1, ""},
    {"\tRST #40", {1}, 1, ""},
    {"\tRST 4", {1}, 1, ""},
    {"\tRST", {2}, 1, ""},
    {"\tRST LBL", {1}, 1, ""},
    {"\tRST 8+8", {1}, 1, ""},
    {"\tRST 8 X", {1}, 1, ""},
    {"\tRST #", {24, 2}, 1, ""},
};

TEST(Jumps, FaultsReportTheirErrorsAndKeepWhatWasEmitted) { e2e::expect_failures(JUMP_FAILURES, {"LBL\tEQU #1234"}); }

}  // namespace
