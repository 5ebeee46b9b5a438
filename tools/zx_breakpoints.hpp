// What a breakpoint of zxrun may carry besides its address: a condition, a
// hit count and a log message, given after the address as
// "if EXPR", "hits N|>=N|%N" and "log TEXT" (in this order; the log takes
// the rest of the line). At each arrival the condition is evaluated (it was
// compiled when the breakpoint was set); when it holds, the hit is counted,
// and when the count matches, a breakpoint with a log message writes the
// message with its {EXPR} parts replaced by their values, and goes on,
// while one without stops the machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zx_expression.hpp"

namespace zxrun {

// Which hits count: every one, only the Nth, every one from the Nth, or the
// Nth, 2Nth and so on.
enum HitRule : std::uint8_t { HITS_ALL, HITS_EQUAL, HITS_FROM, HITS_EVERY };

// What an arrival at a breakpoint comes to.
enum BreakOutcome : std::uint8_t { BREAK_PASS, BREAK_STOP, BREAK_LOG };

class BreakRule {
public:
    // Reads the text after a breakpoint's address and page; false with the
    // reason when it is malformed. An empty text makes a plain breakpoint.
    bool parse(std::string_view text, std::string& error);
    // True when it has no condition, hit count or log message.
    bool plain() const { return !has_condition_ && hit_rule_ == HITS_ALL && !logs_; }
    // An arrival: BREAK_LOG with the message's text in log.
    BreakOutcome arrive(const spectrum::Spectrum128& machine, std::string& log);

private:
    // A part of a log message: literal text, or an expression.
    struct LogPart {
        std::string text;
        bool is_expression = false;
        Expression expression;
    };
    bool parse_hits(std::string_view text, std::string& error);
    bool parse_log(std::string_view text, std::string& error);

    bool has_condition_ = false;
    Expression condition_;
    HitRule hit_rule_ = HITS_ALL;
    std::uint32_t hit_target_ = 0;
    std::uint32_t hits_ = 0;  // arrivals at which the condition held, since it was set
    bool logs_ = false;
    std::vector<LogPart> log_;
};

}  // namespace zxrun
