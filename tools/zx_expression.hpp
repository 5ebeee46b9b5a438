// The debugger's expression language, as zxrun evaluates breakpoint
// conditions and the parts of log messages: the same language as the VS
// Code adapter's (editors/vscode/src/debug/expression.js) with its labels
// already replaced by numbers. Operands are numbers (decimal, #hex, %binary,
// "c"), registers (A B C D E F H L, AF BC DE HL, AF' BC' DE' HL', IX IY SP
// PC, I R; $ is PC) and flags (FS FZ FH FPV FN FC, 0 or 1), in any letter
// case; (expr) is the byte at expr and W(expr) the word (parentheses never
// group). + - * / % & | ^ go strictly from left to right on a 32-bit
// accumulator whose low 16 bits are the value; comparisons = <> < > <= >=
// give 0 or 1 and bind looser, then &&, then ||. A text is compiled once
// into a short program for a stack machine, so that a breakpoint's
// condition costs no parsing at its hits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zx128_machine.hpp"

namespace zxrun {

// How a value is shown: a number or an address, a byte, a truth value.
enum ValueKind : std::uint8_t { KIND_WORD, KIND_BYTE, KIND_BIT };

// The outcome of an evaluation.
enum EvalStatus : std::uint8_t { EVAL_DONE, EVAL_DIVISION_BY_ZERO, EVAL_PRODUCT_TOO_LARGE };
// Its message, in the adapter's words.
const char* eval_message(EvalStatus status);

class Expression {
public:
    // Compiles a text; false with the reason (the adapter's message where it
    // has one) when the text is no expression.
    bool compile(std::string_view text, std::string& error);
    // The value (0 to 65535) on the machine as it stands: its registers, and
    // its memory as the CPU sees it.
    EvalStatus evaluate(const spectrum::Spectrum128& machine, std::uint16_t& value) const;
    ValueKind kind() const { return kind_; }

    // One instruction of the compiled program.
    struct Op {
        std::uint8_t code;
        std::uint8_t reg;     // a register, or an operator character
        std::uint16_t value;  // a constant, a flag's bit, or a jump's target
    };

private:
    std::vector<Op> code_;
    unsigned depth_ = 0;  // the most values on the stack at once
    ValueKind kind_ = KIND_WORD;
};

// A value as a log message shows it: 0 or 1, #XX, #XXXX.
std::string format_value(std::uint16_t value, ValueKind kind);

}  // namespace zxrun
