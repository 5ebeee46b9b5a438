/*
 * Turns the text behind a breakpoint's address into a rule, and applies that rule at each arrival.
 * parse() eats the text from the front, clause by clause, and sets the fields as it goes, so a
 * false return can leave the rule half filled. arrive() asks the condition, then the hit rule,
 * then the log; hits_ carries over between arrivals, and an arrival whose condition is false does
 * not touch it.
 */
#include "zx_breakpoints.hpp"

namespace zxrun {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Whether text begins with the word, followed by a blank.
bool begins_with_word(std::string_view text, std::string_view word) {
    return text.size() > word.size() && text.substr(0, word.size()) == word &&
           (text[word.size()] == ' ' || text[word.size()] == '\t');
}

// Where a blank and the word (and a blank after it) first stand in text, or npos.
std::size_t find_word(std::string_view text, std::string_view word) {
    // The blank on both sides keeps letters inside another name from ending the condition. In "if
    // A=1 hits 3" the word hits is found at 7.
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
        if (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t') && begins_with_word(text.substr(at), word))
            return at;
    return std::string_view::npos;
}

}  // namespace

bool BreakRule::parse(std::string_view text, std::string& error) {
    text = trim(text);
    if (begins_with_word(text, "if")) {
        // npos is the largest size_t, so min picks whichever clause comes first, or npos when
        // neither is there and the condition runs to the end.
        std::size_t end = std::min(find_word(text, "hits"), find_word(text, "log"));
        if (end == std::string_view::npos) end = text.size();
        if (!condition_.compile(trim(text.substr(2, end - 2)), error)) {
            error = "condition: " + error;
            return false;
        }
        has_condition_ = true;
        text = trim(text.substr(end));
    }
    if (begins_with_word(text, "hits")) {
        text = trim(text.substr(4));
        // The count ends at the first blank, so ">= 5" is read as ">=" without a number and
        // refused.
        const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
        if (!parse_hits(text.substr(0, end), error)) return false;
        text = trim(text.substr(end));
    }
    if (begins_with_word(text, "log")) return parse_log(trim(text.substr(3)), error);
    if (!text.empty()) {
        error = "unexpected \"" + std::string(text) + "\": if EXPR, hits N|>=N|%N and log TEXT follow in this order";
        return false;
    }
    return true;
}

// N, >=N or %N, N a decimal count from 1.
bool BreakRule::parse_hits(std::string_view text, std::string& error) {
    hit_rule_ = HITS_EQUAL;
    if (text.substr(0, 2) == ">=") {
        hit_rule_ = HITS_FROM;
        text.remove_prefix(2);
    } else if (text.substr(0, 1) == "%") {
        hit_rule_ = HITS_EVERY;
        text.remove_prefix(1);
    }
    std::uint64_t n = 0;
    for (char c : text) {
        // Tested before the multiplication, so n stays far inside 64 bits however many digits
        // follow; 0 marks both a bad character and a count too long.
        if (c < '0' || c > '9' || n > 0xFFFFFFFFu / 10) {
            n = 0;
            break;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    // Refusing 0 keeps the modulo in arrive() from dividing by zero, and the upper bound keeps
    // hit_target_ + 1 inside 32 bits.
    if (n == 0 || n > 0x7FFFFFFFu) {
        error = "hits N|>=N|%N: N is a decimal count from 1";
        return false;
    }
    hit_target_ = static_cast<std::uint32_t>(n);
    return true;
}

// Text with {EXPR} parts.
bool BreakRule::parse_log(std::string_view text, std::string& error) {
    logs_ = true;
    log_.clear();
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        // "A={A}!" becomes the literal "A=", the expression A and the literal "!". Without a "{"
        // open is npos, and substr takes all that is left.
        if (open != 0) {
            log_.push_back({std::string(text.substr(0, open)), false, {}});
            if (open == std::string_view::npos) break;
            text.remove_prefix(open);
        }
        const std::size_t close = text.find('}');
        if (close == std::string_view::npos) {
            error = "log: a \"}\" is missing after \"" + std::string(text) + "\"";
            return false;
        }
        LogPart part;
        part.is_expression = true;
        part.text = std::string(text.substr(1, close - 1));
        if (!part.expression.compile(trim(part.text), error)) {
            error = "log: {" + part.text + "}: " + error;
            return false;
        }
        log_.push_back(std::move(part));
        text.remove_prefix(close + 1);
    }
    return true;
}

BreakOutcome BreakRule::arrive(const spectrum::Spectrum128& machine, std::string& log) {
    if (has_condition_) {
        std::uint16_t value = 0;
        // A condition that cannot be evaluated (a division by zero) stops, so that it is seen.
        if (condition_.evaluate(machine, value) == EVAL_DONE && value == 0) return BREAK_PASS;
    }
    ++hits_;
    switch (hit_rule_) {
    case HITS_ALL: break;
    case HITS_EQUAL:
        // With a target of 3 the count runs 1, 2, 3 (the match), 4, and from then on 5 is put back
        // to 4.
        if (hits_ > hit_target_) hits_ = hit_target_ + 1;  // (so that the count never comes round again)
        if (hits_ != hit_target_) return BREAK_PASS;
        break;
    case HITS_FROM:
        if (hits_ < hit_target_) {
            return BREAK_PASS;
        }
        hits_ = hit_target_;  // (the count stays where it matches)
        break;
    case HITS_EVERY:
        if (hits_ % hit_target_ != 0) return BREAK_PASS;
        break;
    }
    if (!logs_) return BREAK_STOP;
    log.clear();
    for (const LogPart& part : log_) {
        if (!part.is_expression) {
            log += part.text;
            continue;
        }
        std::uint16_t value = 0;
        // A part that fails does not end the message: with A at 5, "{A} {1/0}" gives "#05
        // <division by zero>".
        const EvalStatus status = part.expression.evaluate(machine, value);
        log += status == EVAL_DONE ? format_value(value, part.expression.kind())
                                   : "<" + std::string(eval_message(status)) + ">";
    }
    return BREAK_LOG;
}

}  // namespace zxrun
