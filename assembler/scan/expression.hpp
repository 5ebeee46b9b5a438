// Numbers and expressions: one constant (decimal, '#' hexadecimal, '%' binary,
// or a character between double quotes) and the expression evaluator, which
// applies eight operators strictly left to right on a 32-bit accumulator.
#pragma once

#include <cstdint>

#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {

// Results of evaluate_expression.
inline constexpr std::int16_t EVAL_OK = 0;
inline constexpr std::int16_t EVAL_BAD = 1;
inline constexpr std::int16_t EVAL_UNDEFINED = 2;
inline constexpr std::int16_t EVAL_FAILED = -1;

// Results of parse_primary.
inline constexpr std::int16_t PRIMARY_OK = 0;
inline constexpr std::int16_t PRIMARY_NONE = 1;
inline constexpr std::int16_t PRIMARY_BAD = -1;

// Digit runs of a base at the cursor, modulo 65536; an empty run is 0.
std::uint16_t parse_decimal();
std::uint16_t parse_hex();
std::uint16_t parse_binary();

// One constant at the cursor.
std::int16_t parse_primary(std::uint16_t& result);

// The expression at the cursor. In pass 1 it answers EVAL_UNDEFINED and 0
// without reading anything.
std::int16_t evaluate_expression(std::uint16_t& result);

// Forced evaluation: the expression is computed in pass 1 as well, so that
// its operands may refer only to labels defined earlier.
std::int16_t evaluate_forced(std::uint16_t& result);

// The expression of an operand: 0 with the value stored (a label not defined
// yet leaves the value the evaluator gave), or -1 after a malformed
// expression, reported as error 12.
inline std::int16_t evaluate_operand(std::uint16_t& result) {
    if (evaluate_expression(result) != EVAL_BAD) return 0;
    report_error(ERROR_BAD_EXPRESSION);
    return -1;
}

// The outcome of a forced evaluation, for a value that decides the size or
// the place of code: 0 for EVAL_OK; else error 12 for a malformed expression
// or 23 for one that uses a label not defined yet (or whose computation
// failed) is reported, and -1 returned.
inline std::int16_t check_forced_status(std::int16_t status) {
    if (status == EVAL_OK) return 0;
    report_error(status == EVAL_BAD ? ERROR_BAD_EXPRESSION : ERROR_DEFINED_LATER);
    return -1;
}

// A forced operand after the blanks at the cursor: 0 with the value stored,
// or -1 after the report of check_forced_status.
inline std::int16_t evaluate_forced_operand(std::uint16_t& result) {
    skip_blanks();
    return check_forced_status(evaluate_forced(result));
}

}  // namespace orbasm
