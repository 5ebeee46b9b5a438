// Stack, exchange, interrupt mode and port I/O, end to end: every encoding
// of PUSH, POP, EX, IM, IN and OUT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"

namespace {

using e2e::EncodingCase;
using e2e::expect_encodings;

// Every form with every register, pair and displacement limit, in upper,
// lower and mixed case; the last rows are spellings around the operands.
const std::vector<EncodingCase> STACK_IO = {
    // PUSH qq
    {"\tPUSH BC", "C5"},
    {"\tpush de", "D5"},
    {"\tPuSh Hl", "E5"},
    {"\tPUSH AF", "F5"},
    {"\tpush ix", "DD E5"},
    {"\tPuSh Iy", "FD E5"},
    // POP qq
    {"\tPOP BC", "C1"},
    {"\tpop de", "D1"},
    {"\tPoP hL", "E1"},
    {"\tPOP AF", "F1"},
    {"\tpop ix", "DD E1"},
    {"\tPoP iY", "FD E1"},
    // EX
    {"\tEX (SP),HL", "E3"},
    {"\tex (sp),ix", "DD E3"},
    {"\tEx (Sp),Iy", "FD E3"},
    {"\tEX AF,AF'", "08"},
    {"\tex de,hl", "EB"},
    // IM
    {"\tIm 0", "ED 46"},
    {"\tIM 1", "ED 56"},
    {"\tim 2", "ED 5E"},
    // IN r,(C), OUT (C),r
    {"\tIn B,(c)", "ED 40"},
    {"\tIN C,(C)", "ED 48"},
    {"\tin d,(c)", "ED 50"},
    {"\tIn E,(c)", "ED 58"},
    {"\tIN H,(C)", "ED 60"},
    {"\tin l,(c)", "ED 68"},
    {"\tIn A,(c)", "ED 78"},
    {"\tOUT (C),B", "ED 41"},
    {"\tout (c),c", "ED 49"},
    {"\tOuT (c),D", "ED 51"},
    {"\tOUT (C),E", "ED 59"},
    {"\tout (c),h", "ED 61"},
    {"\tOuT (c),L", "ED 69"},
    {"\tOUT (C),A", "ED 79"},
    // IN A,(n), OUT (n),A
    {"\tin a,(0)", "DB 00"},
    {"\tIn A,(255)", "DB FF"},
    {"\tOUT (0),A", "D3 00"},
    {"\tout (255),a", "D3 FF"},
    // Spellings; CPORT is a port named by a label that begins with C
    {"CPORT\tEQU #FE", ""},
    {"\tIN A,(CPORT)", "DB FE"},
    {"\tOUT (CPORT),A", "D3 FE"},
    {"\tIN A,(#FE)", "DB FE"},
    {"\tIN A,(5", "DB 05"},
    {"\tIN A,( C )", "ED 78"},
    {"\tOUT (C,A", "ED 79"},
    {"\tOUT (C),H;comment", "ED 61"},
    {"\tEX A,A", "08"},
    {"\tEX (SP,HL", "E3"},
    {"\tPUSH AF;save", "F5"},
    {"\tIM 1\t;mode", "ED 56"},
};

TEST(StackIo, EveryFormAssemblesToItsBytes) { expect_encodings(STACK_IO); }

}  // namespace
