#include "directives/conditional.hpp"

#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"

namespace orbasm {
namespace {

// One side of the condition, computed in both passes: a malformed expression
// is error 12, one that uses a label not defined yet (or whose computation
// failed) error 23. The value is what the evaluator left, 0 when undefined.
// While the first side is evaluated the comparison sign reads as ';', so
// that the expression ends there. The sign is back before the report of
// 12 or 23, so that it shows the line as written; a report of the
// evaluator's own on the first side (error 30, say) shows the ';'.
std::uint16_t condition_operand(char* covered_sign) {
    if (covered_sign != nullptr) *covered_sign = ';';
    std::uint16_t value = 0;
    EvalStatus status = EvalStatus::FAILED;
    try {
        status = evaluate_forced(value);
    } catch (...) {
        if (covered_sign != nullptr) *covered_sign = '=';
        throw;
    }
    if (covered_sign != nullptr) *covered_sign = '=';
    check_forced_status(status);
    return value;
}

}  // namespace

// handle_if: IF e or IF e1=e2 — assembles the IF part when e is zero or the
// two sides are equal, else the ELSE part, "IF VARIANT=2"
void handle_if() {
    if (state.conditional.if_state != IF_OUTSIDE) {
        report_error(ERROR_BAD_IF_NESTING);
        return;
    }
    skip_blanks();
    // The first '=' of the line is the sign, wherever it stands; one in the
    // comment is not.
    char* sign = state.source_cursor;
    while (*sign != '=' && *sign != '\r' && *sign != ';') ++sign;
    if (*sign != '=') sign = nullptr;

    const std::uint16_t left = condition_operand(sign);
    if (sign != nullptr) {
        state.source_cursor = sign + 1;
        const std::uint16_t right = condition_operand(nullptr);
        state.conditional.condition_on = left == right;
    } else {
        state.conditional.condition_on = left == 0;
    }
    state.conditional.if_state = IF_IF_PART;
}

// handle_else: ELSE — the other part of the open IF block, "ELSE"
void handle_else() {
    if (state.conditional.if_state != IF_IF_PART) {
        report_error(ERROR_BAD_IF_NESTING);
        return;
    }
    state.conditional.condition_on = !state.conditional.condition_on;
    state.conditional.if_state = IF_ELSE_PART;
}

// handle_endif: ENDIF — the end of the open IF block, "ENDIF"
void handle_endif() {
    if (state.conditional.if_state == IF_OUTSIDE) {
        report_error(ERROR_BAD_IF_NESTING);
        return;
    }
    state.conditional.if_state = IF_OUTSIDE;
    state.conditional.condition_on = true;
}

}  // namespace orbasm
