// Numbers and expressions: one constant (decimal, '#' hexadecimal, '%' binary,
// or a character between double quotes), the name operands ('$', the macro
// parameters, labels) and the expression evaluator, which applies eight
// operators strictly left to right on a 32-bit accumulator.
#pragma once

#include <cstdint>

#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {

// Results of evaluate_expression.
enum class EvalStatus : std::uint8_t {
    OK,
    BAD,        // malformed (a bad constant, name or operator is reported already); the caller reports the line's error
    UNDEFINED,  // uses a label not defined yet, or pass 1 did not read it; the value is 0
    FAILED,     // a computation failed (a division by zero, a product too large), reported already
};

// Results of parse_primary.
enum class PrimaryStatus : std::uint8_t {
    OK,
    NONE,  // no constant at the cursor
    BAD,   // a malformed constant, reported already
};

// Digit runs of a base at the cursor, modulo 65536; an empty run is 0.
std::uint16_t parse_decimal();
std::uint16_t parse_hex();
std::uint16_t parse_binary();

// One constant at the cursor.
[[nodiscard]] PrimaryStatus parse_primary(std::uint16_t& result);

// A name operand at the cursor: '$' (the address of the line, which sets
// dollar_read), a macro parameter =0 to =9 inside an expansion, or a label
// through lookup_symbol. The cursor passes it.
[[nodiscard]] LookupStatus resolve_reference(std::uint16_t& value);

// The expression at the cursor. In pass 1 it answers EvalStatus::UNDEFINED and 0
// without reading anything.
[[nodiscard]] EvalStatus evaluate_expression(std::uint16_t& result);

// Forced evaluation: the expression is computed in pass 1 as well, so that
// its operands may refer only to labels defined earlier.
[[nodiscard]] EvalStatus evaluate_forced(std::uint16_t& result);

// The expression of an operand: 0 with the value stored (a label not defined
// yet leaves the value the evaluator gave), or -1 after a malformed
// expression, reported as error 12.
inline std::int16_t evaluate_operand(std::uint16_t& result) {
    if (evaluate_expression(result) != EvalStatus::BAD) return 0;
    report_error(ERROR_BAD_EXPRESSION);
    return -1;
}

// The outcome of a forced evaluation, for a value that decides the size or
// the place of code: 0 for EvalStatus::OK; else error 12 for a malformed expression
// or 23 for one that uses a label not defined yet (or whose computation
// failed) is reported, and -1 returned.
inline std::int16_t check_forced_status(EvalStatus status) {
    if (status == EvalStatus::OK) return 0;
    report_error(status == EvalStatus::BAD ? ERROR_BAD_EXPRESSION : ERROR_DEFINED_LATER);
    return -1;
}

// A forced operand after the blanks at the cursor: 0 with the value stored,
// or -1 after the report of check_forced_status.
inline std::int16_t evaluate_forced_operand(std::uint16_t& result) {
    skip_blanks();
    return check_forced_status(evaluate_forced(result));
}

}  // namespace orbasm
