// The CB-prefixed instructions, end to end: every encoding of the rotates
// and shifts and of BIT, RES and SET.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"

namespace {

using e2e::EncodingCase;
using e2e::expect_encodings;

// Every form with every register, pair and displacement limit, in upper,
// lower and mixed case; the last rows are spellings around the operands.
const std::vector<EncodingCase> BIT_SHIFT = {
    // RLC m
    {"\tRLC B", "CB 00"},
    {"\trlc c", "CB 01"},
    {"\tRlC d", "CB 02"},
    {"\tRLC E", "CB 03"},
    {"\trlc h", "CB 04"},
    {"\tRlC l", "CB 05"},
    {"\tRLC A", "CB 07"},
    {"\trlc (hl)", "CB 06"},
    {"\tRlC (iX+127)", "DD CB 7F 06"},
    {"\tRLC (IY-128)", "FD CB 80 06"},
    // RRC m
    {"\trrc b", "CB 08"},
    {"\tRrC c", "CB 09"},
    {"\tRRC D", "CB 0A"},
    {"\trrc e", "CB 0B"},
    {"\tRrC h", "CB 0C"},
    {"\tRRC L", "CB 0D"},
    {"\trrc a", "CB 0F"},
    {"\tRrC (hL)", "CB 0E"},
    {"\tRRC (IX-128)", "DD CB 80 0E"},
    {"\trrc (iy+127)", "FD CB 7F 0E"},
    // RL m
    {"\tRl B", "CB 10"},
    {"\tRL C", "CB 11"},
    {"\trl d", "CB 12"},
    {"\tRl E", "CB 13"},
    {"\tRL H", "CB 14"},
    {"\trl l", "CB 15"},
    {"\tRl A", "CB 17"},
    {"\tRL (HL)", "CB 16"},
    {"\trl (ix+127)", "DD CB 7F 16"},
    {"\tRl (Iy-128)", "FD CB 80 16"},
    // RR m
    {"\tRR B", "CB 18"},
    {"\trr c", "CB 19"},
    {"\tRr D", "CB 1A"},
    {"\tRR E", "CB 1B"},
    {"\trr h", "CB 1C"},
    {"\tRr L", "CB 1D"},
    {"\tRR A", "CB 1F"},
    {"\trr (hl)", "CB 1E"},
    {"\tRr (Ix-128)", "DD CB 80 1E"},
    {"\tRR (IY+127)", "FD CB 7F 1E"},
    // SLA m
    {"\tsla b", "CB 20"},
    {"\tSlA c", "CB 21"},
    {"\tSLA D", "CB 22"},
    {"\tsla e", "CB 23"},
    {"\tSlA h", "CB 24"},
    {"\tSLA L", "CB 25"},
    {"\tsla a", "CB 27"},
    {"\tSlA (hL)", "CB 26"},
    {"\tSLA (IX+127)", "DD CB 7F 26"},
    {"\tsla (iy-128)", "FD CB 80 26"},
    // SRA m
    {"\tSrA b", "CB 28"},
    {"\tSRA C", "CB 29"},
    {"\tsra d", "CB 2A"},
    {"\tSrA e", "CB 2B"},
    {"\tSRA H", "CB 2C"},
    {"\tsra l", "CB 2D"},
    {"\tSrA a", "CB 2F"},
    {"\tSRA (HL)", "CB 2E"},
    {"\tsra (ix-128)", "DD CB 80 2E"},
    {"\tSrA (iY+127)", "FD CB 7F 2E"},
    // SLI m
    {"\tSLI B", "CB 30"},
    {"\tsli c", "CB 31"},
    {"\tSlI d", "CB 32"},
    {"\tSLI E", "CB 33"},
    {"\tsli h", "CB 34"},
    {"\tSlI l", "CB 35"},
    {"\tSLI A", "CB 37"},
    {"\tsli (hl)", "CB 36"},
    {"\tSlI (iX+127)", "DD CB 7F 36"},
    {"\tSLI (IY-128)", "FD CB 80 36"},
    // SRL m
    {"\tsrl b", "CB 38"},
    {"\tSrL c", "CB 39"},
    {"\tSRL D", "CB 3A"},
    {"\tsrl e", "CB 3B"},
    {"\tSrL h", "CB 3C"},
    {"\tSRL L", "CB 3D"},
    {"\tsrl a", "CB 3F"},
    {"\tSrL (hL)", "CB 3E"},
    {"\tSRL (IX-128)", "DD CB 80 3E"},
    {"\tsrl (iy+127)", "FD CB 7F 3E"},
    // BIT b,m
    {"\tBiT 0,b", "CB 40"},
    {"\tBIT 1,C", "CB 49"},
    {"\tbit 2,d", "CB 52"},
    {"\tBiT 3,e", "CB 5B"},
    {"\tBIT 4,H", "CB 64"},
    {"\tbit 5,l", "CB 6D"},
    {"\tBiT 6,a", "CB 77"},
    {"\tBIT 7,B", "CB 78"},
    {"\tbit 1,(hl)", "CB 4E"},
    {"\tBiT 4,(iX+127)", "DD CB 7F 66"},
    {"\tBIT 6,(IY-128)", "FD CB 80 76"},
    // RES b,m
    {"\tres 0,d", "CB 82"},
    {"\tReS 1,e", "CB 8B"},
    {"\tRES 2,H", "CB 94"},
    {"\tres 3,l", "CB 9D"},
    {"\tReS 4,a", "CB A7"},
    {"\tRES 5,B", "CB A8"},
    {"\tres 6,c", "CB B1"},
    {"\tReS 7,d", "CB BA"},
    {"\tRES 4,(HL)", "CB A6"},
    {"\tres 7,(ix-128)", "DD CB 80 BE"},
    {"\tReS 1,(iY+127)", "FD CB 7F 8E"},
    // SET b,m
    {"\tSET 0,H", "CB C4"},
    {"\tset 1,l", "CB CD"},
    {"\tSeT 2,a", "CB D7"},
    {"\tSET 3,B", "CB D8"},
    {"\tset 4,c", "CB E1"},
    {"\tSeT 5,d", "CB EA"},
    {"\tSET 6,E", "CB F3"},
    {"\tset 7,h", "CB FC"},
    {"\tSeT 7,(hL)", "CB FE"},
    {"\tSET 2,(IX+127)", "DD CB 7F D6"},
    {"\tset 4,(iy-128)", "FD CB 80 E6"},
    // Spellings
    {"\tBIT 2,(IX)", "DD CB 00 56"},
    {"\tBIT 7 ,A", "CB 7F"},
    {"\tSET 0,\tB", "CB C0"},
    {"\tRES 3,(IY-1)", "FD CB FF 9E"},
    {"\tRLC B;comment", "CB 00"},
    {"\tSLA ( IX + 3 )", "DD CB 03 26"},
};

// The expected bytes follow the CB opcode layout, which helps when adding a row: the low three
// bits select the operand (B is 0, L is 5, (HL) is 6, A is 7), and BIT, RES and SET add eight
// times the bit number to 40, 80 or C0 hex. In the IX and IY rows the displacement comes before
// the opcode, so BIT 6,(IY-128) gives FD CB, then 80 for -128, then 40+30+6 = 76. The BIT, RES and
// SET register rows step bit and register together, so each bit number and each register occurs
// without listing every pairing.
TEST(BitShift, EveryFormAssemblesToItsBytes) { expect_encodings(BIT_SHIFT); }

}  // namespace
