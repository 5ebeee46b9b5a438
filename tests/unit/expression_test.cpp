// The evaluator: constants, strict left-to-right operators on the 32-bit
// accumulator, the pass-1 rule and the arithmetic errors.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "scan/expression.hpp"
#include "scan/symbol_table.hpp"

namespace {

using namespace orbasm;

struct ExpressionCase {
    const char* text;
    EvalStatus status;
    std::uint16_t value;  // checked when the status is EvalStatus::OK or EvalStatus::UNDEFINED
    std::uint16_t errors;
    char stops_on;  // the byte the cursor ends on
};

const ExpressionCase CASES[] = {
    // Constants, read modulo 65536.
    {"1234", EvalStatus::OK, 1234, 0, '\r'},
    {"65537", EvalStatus::OK, 1, 0, '\r'},
    {"#FFff", EvalStatus::OK, 0xFFFF, 0, '\r'},
    {"#12345", EvalStatus::OK, 0x2345, 0, '\r'},
    {"%1010", EvalStatus::OK, 10, 0, '\r'},
    {"\"A\"", EvalStatus::OK, 0x41, 0, '\r'},
    {"\"\"\"", EvalStatus::OK, 34, 0, '\r'},
    {"\"\x8F\"", EvalStatus::OK, 0x8F, 0, '\r'},
    // No precedence: strictly left to right.
    {"2+3*4", EvalStatus::OK, 20, 0, '\r'},
    {"10-2-3", EvalStatus::OK, 5, 0, '\r'},
    {"7%%11", EvalStatus::OK, 1, 0, '\r'},
    {"#F0&#3C|1^2", EvalStatus::OK, ((0xF0 & 0x3C) | 1) ^ 2, 0, '\r'},
    // The 32-bit accumulator.
    {"0-7/2", EvalStatus::OK, 0xFFFD, 0, '\r'},
    {"-7%2", EvalStatus::OK, 0xFFFF, 0, '\r'},
    {"#FFF9/2", EvalStatus::OK, 0x7FFC, 0, '\r'},
    {"-1*2", EvalStatus::OK, 0xFFFE, 0, '\r'},
    {"-1*2/2", EvalStatus::OK, 32767, 0, '\r'},
    {"-100*300", EvalStatus::OK, static_cast<std::uint16_t>(-30000), 0, '\r'},
    {"#FFFF+#FFFF", EvalStatus::OK, 0xFFFE, 0, '\r'},
    {"0-#FFFF-#FFFF-#FFFF", EvalStatus::OK, 3, 0, '\r'},
    // Where an expression ends.
    {"5 ; comment", EvalStatus::OK, 5, 0, ';'},
    {"5,6", EvalStatus::OK, 5, 0, ','},
    {"5)", EvalStatus::OK, 5, 0, ')'},
    {"+5", EvalStatus::OK, 5, 0, '\r'},
    {"$+2", EvalStatus::OK, 2, 0, '\r'},
    // Faults.
    {"300*300", EvalStatus::FAILED, 0, 1, '\r'},
    {"-200*200", EvalStatus::FAILED, 0, 1, '\r'},
    {"#FFFF+1*2", EvalStatus::FAILED, 0, 1, '\r'},
    {"5/0", EvalStatus::FAILED, 0, 1, '\r'},
    {"5%0", EvalStatus::FAILED, 0, 1, '\r'},
    {"5 6", EvalStatus::BAD, 0, 1, '6'},
    {"12AB", EvalStatus::BAD, 0, 1, 'A'},
    {"#", EvalStatus::BAD, 0, 1, '\r'},
    {"%2", EvalStatus::BAD, 0, 1, '2'},
    {"\"\t\"", EvalStatus::BAD, 0, 1, '\t'},
    {"\"AB\"", EvalStatus::BAD, 0, 1, 'B'},
    {"5*-3", EvalStatus::BAD, 0, 1, '-'},
    {"(5)", EvalStatus::BAD, 0, 1, '('},
    {"A+1", EvalStatus::BAD, 0, 1, 'A'},
    {"=1", EvalStatus::BAD, 0, 1, '='},
    // An undefined label: value 0, and no division error.
    {"10/UNDEF", EvalStatus::UNDEFINED, 0, 0, '\r'},
};

TEST(Expression, EvaluatesLeftToRightOnA32BitAccumulator) {
    for (const auto& c : CASES) {
        unit::start_text(c.text);
        std::uint16_t value = 0xABCD;
        const EvalStatus status = evaluate_expression(value);
        EXPECT_EQ(status, c.status) << c.text;
        if (status == EvalStatus::OK || status == EvalStatus::UNDEFINED) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, 0xABCD) << "result left as it was: " << c.text;
        }
        EXPECT_EQ(state.error_count, c.errors) << c.text;
        EXPECT_EQ(*state.source_cursor, c.stops_on) << c.text;
    }
}

TEST(Expression, PassOneReadsNothing) {
    unit::start_text("5 6 *** garbage", 1);
    std::uint16_t value = 7;
    EXPECT_EQ(evaluate_expression(value), EvalStatus::UNDEFINED);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(unit::cursor_offset(), 0);
    EXPECT_EQ(state.error_count, 0);
}

TEST(Expression, ForcedEvaluationComputesInPassOneAndRestoresThePass) {
    unit::start_text("2+3", 1);
    std::uint16_t value = 0;
    EXPECT_EQ(evaluate_forced(value), EvalStatus::OK);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(state.pass_number, 1);
}

TEST(Expression, LabelsAndTheCurrentAddress) {
    unit::start_text("BASE+$");
    std::uint16_t base = 0x8000;
    state.source_cursor = state.line_start;
    // Define BASE by hand, then read it back through an expression.
    const SourceText definition = SourceText::of("BASE");
    state.source_cursor = definition.begin();
    ASSERT_EQ(lookup_symbol(LOOKUP_DEFINE, base, SYMBOL_LABEL), LookupStatus::OK);
    state.source_cursor = state.line_start;
    state.line_address = 0x10;
    state.disp_offset = 0x100;
    std::uint16_t value = 0;
    EXPECT_EQ(evaluate_expression(value), EvalStatus::OK);
    EXPECT_EQ(value, 0x8110);
}

TEST(Expression, ParsePrimaryStatuses) {
    struct {
        const char* text;
        PrimaryStatus status;
    } cases[] = {{"12", PrimaryStatus::OK}, {"LABEL", PrimaryStatus::NONE}, {"#G", PrimaryStatus::BAD}, {"\"A", PrimaryStatus::BAD}};
    for (const auto& c : cases) {
        unit::start_text(c.text);
        std::uint16_t value = 0;
        EXPECT_EQ(parse_primary(value), c.status) << c.text;
    }
}

}  // namespace
