// Numbers and expressions: one constant (decimal, '#' hexadecimal, '%' binary,
// or a character between double quotes) and the expression evaluator, which
// applies eight operators strictly left to right on a 32-bit accumulator.
#pragma once

#include <cstdint>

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

}  // namespace orbasm
