// The evaluator: constants, strict left-to-right operators on the 32-bit
// accumulator, the pass-1 rule and the arithmetic errors.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "scan/expression.hpp"
#include "scan/symbol_table.hpp"

namespace {

using namespace orbasm;

// One row of the evaluator's table: the text is assembled as a line of its own in a fresh state,
// so errors counts what this row alone reported.
struct ExpressionCase {
    const char* text;
    std::int16_t status;
    std::uint16_t value;  // checked when the status is EVAL_OK or EVAL_UNDEFINED
    std::uint16_t errors;
    char stops_on;  // the byte the cursor ends on
};

// Some rows tell 16-bit from 32-bit steps. In 0-7/2 the difference stays negative, so -7/2 gives
// -3, 0xFFFD, while the literal #FFF9 is 65529 and halves to 0x7FFC. A product goes on as its low
// 16 bits: -1*2/2 is 65534/2, or 32767. A product out of range fails, as 300*300 (90000) and
// -200*200 (-40000) do, but -100*300 (-30000) passes. In 7%%11 the first % is the operator and the
// second opens binary 11, so 7%3 gives 1.
const ExpressionCase CASES[] = {
    // Constants, read modulo 65536.
    {"1234", EVAL_OK, 1234, 0, '\r'},
    {"65537", EVAL_OK, 1, 0, '\r'},
    {"#FFff", EVAL_OK, 0xFFFF, 0, '\r'},
    {"#12345", EVAL_OK, 0x2345, 0, '\r'},
    {"%1010", EVAL_OK, 10, 0, '\r'},
    {"\"A\"", EVAL_OK, 0x41, 0, '\r'},
    {"\"\"\"", EVAL_OK, 34, 0, '\r'},
    {"\"\x8F\"", EVAL_OK, 0x8F, 0, '\r'},
    // No precedence: strictly left to right.
    {"2+3*4", EVAL_OK, 20, 0, '\r'},
    {"10-2-3", EVAL_OK, 5, 0, '\r'},
    {"7%%11", EVAL_OK, 1, 0, '\r'},
    {"#F0&#3C|1^2", EVAL_OK, ((0xF0 & 0x3C) | 1) ^ 2, 0, '\r'},
    // The 32-bit accumulator.
    {"0-7/2", EVAL_OK, 0xFFFD, 0, '\r'},
    {"-7%2", EVAL_OK, 0xFFFF, 0, '\r'},
    {"#FFF9/2", EVAL_OK, 0x7FFC, 0, '\r'},
    {"-1*2", EVAL_OK, 0xFFFE, 0, '\r'},
    {"-1*2/2", EVAL_OK, 32767, 0, '\r'},
    {"-100*300", EVAL_OK, static_cast<std::uint16_t>(-30000), 0, '\r'},
    {"#FFFF+#FFFF", EVAL_OK, 0xFFFE, 0, '\r'},
    {"0-#FFFF-#FFFF-#FFFF", EVAL_OK, 3, 0, '\r'},
    // Where an expression ends.
    {"5 ; comment", EVAL_OK, 5, 0, ';'},
    {"5,6", EVAL_OK, 5, 0, ','},
    {"5)", EVAL_OK, 5, 0, ')'},
    {"+5", EVAL_OK, 5, 0, '\r'},
    {"$+2", EVAL_OK, 2, 0, '\r'},
    // Faults.
    {"300*300", EVAL_FAILED, 0, 1, '\r'},
    {"-200*200", EVAL_FAILED, 0, 1, '\r'},
    {"#FFFF+1*2", EVAL_FAILED, 0, 1, '\r'},
    {"5/0", EVAL_FAILED, 0, 1, '\r'},
    {"5%0", EVAL_FAILED, 0, 1, '\r'},
    {"5 6", EVAL_BAD, 0, 1, '6'},
    {"12AB", EVAL_BAD, 0, 1, 'A'},
    {"#", EVAL_BAD, 0, 1, '\r'},
    {"%2", EVAL_BAD, 0, 1, '2'},
    {"\"\t\"", EVAL_BAD, 0, 1, '\t'},
    {"\"AB\"", EVAL_BAD, 0, 1, 'B'},
    {"5*-3", EVAL_BAD, 0, 1, '-'},
    {"(5)", EVAL_BAD, 0, 1, '('},
    {"A+1", EVAL_BAD, 0, 1, 'A'},
    {"=1", EVAL_BAD, 0, 1, '='},
    // An undefined label: value 0, and no division error.
    {"10/UNDEF", EVAL_UNDEFINED, 0, 0, '\r'},
};

TEST(Expression, EvaluatesLeftToRightOnA32BitAccumulator) {
    for (const auto& c : CASES) {
        // The default pass is 2; in pass 1 the evaluator would return EVAL_UNDEFINED without
        // reading the text.
        unit::start_text(c.text);
        // A preset that is no row's expected value, so a write to the result on a failed
        // evaluation shows up below.
        std::uint16_t value = 0xABCD;
        const std::int16_t status = evaluate_expression(value);
        EXPECT_EQ(status, c.status) << c.text;
        if (status == EVAL_OK || status == EVAL_UNDEFINED) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, 0xABCD) << "result left as it was: " << c.text;
        }
        EXPECT_EQ(state.error_count, c.errors) << c.text;
        // The '\r' of most rows is the line end that follows the text, so it means the whole text
        // was consumed.
        EXPECT_EQ(*state.source_cursor, c.stops_on) << c.text;
    }
}

// The text would be a syntax error at the 6 in pass 2. In pass 1 it must go unread: the cursor
// stays put, no error is counted, and the result is still overwritten, 7 becoming 0.
TEST(Expression, PassOneReadsNothing) {
    unit::start_text("5 6 *** garbage", 1);
    std::uint16_t value = 7;
    EXPECT_EQ(evaluate_expression(value), EVAL_UNDEFINED);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(unit::cursor_offset(), 0);
    EXPECT_EQ(state.error_count, 0);
}

// The same pass that makes evaluate_expression skip its text must yield 5 here, and the pass
// number must be 1 again afterwards, since later code depends on it.
TEST(Expression, ForcedEvaluationComputesInPassOneAndRestoresThePass) {
    unit::start_text("2+3", 1);
    std::uint16_t value = 0;
    EXPECT_EQ(evaluate_forced(value), EVAL_OK);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(state.pass_number, 1);
}

TEST(Expression, LabelsAndTheCurrentAddress) {
    unit::start_text("BASE+$");
    std::uint16_t base = 0x8000;
    state.source_cursor = state.line_start;
    // Define BASE by hand, then read it back through an expression.
    const SourceText definition = SourceText::of("BASE");
    // lookup_symbol takes the name from the cursor, so the cursor visits a separate text for the
    // definition and must return to the line before the evaluation.
    state.source_cursor = definition.begin();
    ASSERT_EQ(lookup_symbol(LOOKUP_DEFINE, base, SYMBOL_LABEL), LOOKUP_OK);
    state.source_cursor = state.line_start;
    // The value of $ is the line address plus the displacement: 0x10 + 0x100 = 0x110, and with
    // BASE at 0x8000 the sum is 0x8110.
    state.line_address = 0x10;
    state.disp_offset = 0x100;
    std::uint16_t value = 0;
    EXPECT_EQ(evaluate_expression(value), EVAL_OK);
    EXPECT_EQ(value, 0x8110);
}

// PRIMARY_NONE says that no constant starts here, as with a label, while PRIMARY_BAD says that one
// starts and is malformed: a # without a hex digit, or a quote that is not closed.
TEST(Expression, ParsePrimaryStatuses) {
    struct {
        const char* text;
        std::int16_t status;
    } cases[] = {{"12", PRIMARY_OK}, {"LABEL", PRIMARY_NONE}, {"#G", PRIMARY_BAD}, {"\"A", PRIMARY_BAD}};
    for (const auto& c : cases) {
        unit::start_text(c.text);
        std::uint16_t value = 0;
        EXPECT_EQ(parse_primary(value), c.status) << c.text;
    }
}

}  // namespace
