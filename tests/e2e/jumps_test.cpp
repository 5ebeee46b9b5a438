// Jumps, calls, returns and restarts, end to end: every encoding, the
// relative-jump range and its measure under DISP and across 0xFFFF, and the
// faults with the bytes they leave emitted.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.hpp"

namespace {

struct EncodingCase {
    const char* line;
    const char* bytes;  // as listed; "" for lines that emit nothing
};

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

TEST(Jumps, EveryFormAssemblesToItsBytes) {
    std::vector<std::string> lines;
    for (const auto& c : JUMPS) lines.push_back(c.line);
    auto r = e2e::assemble(lines);
    ASSERT_EQ(r.status, 0) << r.text();
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(e2e::listed_code(r, int(i) + 1), JUMPS[i].bytes) << lines[i];
}

// The bytes counted by the last pass that ran: the listing's end address + 1.
std::size_t counted_bytes(const e2e::RunResult& r) {
    const std::string listing = r.listing();
    const std::string tag = "Конечный адрес:";
    const std::size_t at = listing.find(tag);
    if (at == std::string::npos) return std::size_t(-1);
    const unsigned long last = std::strtoul(listing.c_str() + at + tag.size(), nullptr, 10);
    return static_cast<std::uint32_t>(last + 1);
}

struct FailureCase {
    const char* line;
    std::vector<int> errors;
    int pass;           // the pass that reports the errors
    const char* bytes;  // bytes left emitted by the line
};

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

TEST(Jumps, FaultsReportTheirErrorsAndKeepWhatWasEmitted) {
    for (const auto& c : JUMP_FAILURES) {
        auto r = e2e::assemble({c.line, "LBL\tEQU #1234"});
        EXPECT_EQ(r.error_codes(), c.errors) << c.line;
        const bool second_pass = r.text().find("Проход:02") != std::string::npos;
        EXPECT_EQ(second_pass, c.pass == 2) << c.line;
        const std::string bytes = c.bytes;
        EXPECT_EQ(counted_bytes(r), (bytes.size() + 1) / 3) << c.line;
        if (second_pass) {
            EXPECT_EQ(e2e::listed_code(r, 1), bytes) << c.line;
        }
    }
}

}  // namespace
