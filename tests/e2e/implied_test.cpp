// The operand-less instructions, end to end: bytes, letter case, error 20.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

// Every operand-less instruction, written in upper, lower and mixed case.
const e2e::EncodingCase IMPLIED[] = {
    {"\tNOP", "00"},  {"\thalt", "76"},  {"\tDi", "F3"},    {"\tEI", "FB"},    {"\texx", "D9"},
    {"\tDAA", "27"},  {"\tCpl", "2F"},   {"\tCCF", "3F"},   {"\tscf", "37"},   {"\tRLA", "17"},
    {"\trra", "1F"},  {"\tRlcA", "07"},  {"\tRRCA", "0F"},  {"\tLDI", "ED A0"}, {"\tldir", "ED B0"},
    {"\tLDD", "ED A8"}, {"\tLddr", "ED B8"}, {"\tCPI", "ED A1"}, {"\tcpir", "ED B1"}, {"\tCPD", "ED A9"},
    {"\tCPDR", "ED B9"}, {"\tneg", "ED 44"}, {"\tRETI", "ED 4D"}, {"\tretn", "ED 45"}, {"\tINI", "ED A2"},
    {"\tINIR", "ED B2"}, {"\tind", "ED AA"}, {"\tINDR", "ED BA"}, {"\tOUTI", "ED A3"}, {"\totir", "ED B3"},
    {"\tOUTD", "ED AB"}, {"\tOTDR", "ED BB"}, {"\tInF", "ED 70"}, {"\tRLD", "ED 6F"}, {"\trrd", "ED 67"},
};
// Fails the build when a row is lost or added without updating the count.
static_assert(sizeof(IMPLIED) / sizeof(IMPLIED[0]) == 35);

TEST(Implied, EveryInstructionAssemblesToItsBytes) { e2e::expect_encodings(IMPLIED); }

// An empty errors list means that the line must assemble. listed holds the bytes of this line
// alone, without the NOP the test puts before it.
struct TrailerCase {
    const char* line;
    std::vector<int> errors;
    const char* listed;
};

// What may follow an operand-less instruction: blanks and a comment only.
TEST(Implied, OnlyACommentMayFollow) {
    // An operand after the instruction gives error 20, while a colon directly after the name gives
    // 19 instead.
    const TrailerCase cases[] = {
        {"\tNOP;comment", {}, "00"},
        {"\tNOP\t; comment", {}, "00"},
        {"\tNOP   ", {}, "00"},
        {"\tHALT 5", {20}, "76"},
        {"\tNEG A", {20}, "ED 44"},
        {"\tNOP:", {19}, ""},
    };
    for (const auto& c : cases) {
        // The leading NOP adds a known byte 00 before the tested line, so "\tNOP;comment" must
        // give "00 00" in the object file.
        auto r = e2e::assemble({"\tNOP", c.line});
        EXPECT_EQ(r.error_codes(), c.errors) << c.line;
        // The object file is compared only for rows without errors; the others are judged by their
        // error codes alone.
        if (c.errors.empty()) {
            EXPECT_EQ(e2e::hex(r.file("test.bin")), std::string("00 ") + c.listed) << c.line;
        }
    }
}

}  // namespace
