// The manual's tables against the tables the program works from: the error
// codes with their messages, the directive sections and the instruction
// table against the mnemonic table, and the control lines against the
// control-line table. A word or a message added to the program and missing
// from docs/manual.md (or one the manual has and the program not) fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "directives/control_lines.hpp"
#include "directives/mnemonic_table.hpp"
#include "platform/text866.hpp"
#include "scan/messages.hpp"

namespace {

// The manual is UTF-8 and the program's messages are CP866, so they compare only after this
// conversion. Each byte becomes one to three UTF-8 bytes, and the converter's return value says
// how many of the buffer to append. The cast keeps bytes above 0x7F from turning negative.
std::string utf8_of_cp866(std::string_view bytes) {
    std::string out;
    char utf8[3];
    for (char c : bytes) out.append(utf8, orbasm::cp866_byte_to_utf8(static_cast<unsigned char>(c), utf8));
    return out;
}

// The lines of the manual from the heading that is exactly `heading` to the
// next heading of the same or a higher level.
std::vector<std::string> section(const std::string& heading) {
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/docs/manual.md", std::ios::binary);
    // The index of the first space equals the number of hashes: 3 for "### Error codes".
    const std::size_t level = heading.find(' ');
    std::vector<std::string> lines;
    bool inside = false, fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Inside a fenced block a line that starts with # is sample text and must not end the
        // section.
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        const std::size_t hashes = line.find_first_not_of('#');
        // An empty line or one of hashes alone gives npos, which must be ruled out before
        // line[hashes] is read. The space rule keeps text such as "#FE" from counting as a
        // heading.
        const bool is_heading = !fenced && hashes != 0 && hashes != std::string::npos && line[hashes] == ' ';
        // Deeper headings stay in the result, and the directive test relies on that: it reads the
        // ### lines under "## Directives".
        if (is_heading && inside && hashes <= level) break;
        if (is_heading && line == heading) {
            inside = true;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    // A manual that cannot be opened ends here too, as no line was read. The failure is recorded
    // and the caller goes on with an empty list.
    EXPECT_TRUE(inside) << "docs/manual.md has no heading \"" << heading << "\"";
    return lines;
}

// Strips spaces only, not tabs; a text of nothing but spaces becomes empty, so a blank cell keeps
// its place in the row.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of the body rows of the tables in these lines, without their
// heading rows ("\|" is a character of a cell).
std::vector<std::vector<std::string>> table_rows(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& line : lines) {
        if (line.rfind("|---", 0) == 0) {
            // The heading row was stored as an ordinary row just before its separator line, so it
            // is the last one. This needs separators that begin with "|---" without a space; any
            // other form would be kept as a body row.
            if (!rows.empty()) rows.pop_back();  // the heading row of this table
            continue;
        }
        if (line.rfind("|", 0) != 0) continue;
        std::vector<std::string> cells;
        std::string cell;
        // Starts after the leading bar and stores a cell at each closing bar, so "| a | b\|c |"
        // gives "a" and "b|c". Text after the last bar is dropped, which means a row must end with
        // one.
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
                cell += '|';
                ++i;
            } else if (line[i] == '|') {
                cells.push_back(trimmed(cell));
                cell.clear();
            } else {
                cell += line[i];
            }
        }
        rows.push_back(cells);
    }
    return rows;
}

// The texts between backticks.
std::vector<std::string> code_spans(const std::string& text) {
    std::vector<std::string> spans;
    // Backticks are taken in pairs, and an unpaired last one ends the scan without adding a span.
    for (std::size_t open = text.find('`'); open != std::string::npos;) {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        spans.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('`', close + 1);
    }
    return spans;
}

// Accepts capital ASCII letters only; the empty text is no word.
bool is_word(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

TEST(ManualTables, EveryErrorCodeOnceWithTheProgramsMessage) {
    std::map<int, std::string> documented;
    for (const auto& row : table_rows(section("### Error codes"))) {
        ASSERT_GE(row.size(), 5u) << "a row of the error table: code, message, English, when, fix";
        // A first cell that does not start with a number makes stoi throw, which fails the test.
        const int code = std::stoi(row[0]);
        EXPECT_FALSE(documented.count(code)) << "code " << code << " twice";
        documented[code] = row[1];
    }
    const int count = int(std::size(orbasm::ErrorMessageTable));
    // Entry 0 of the program's table is no error code and has no row in the manual, hence one
    // less. Together with the loop over 1 to count - 1, the equal size also rules out extra codes
    // in the manual.
    EXPECT_EQ(int(documented.size()), count - 1) << "the manual's error table against the program's";
    for (int code = 1; code < count; ++code) {
        // Stops before operator[] below could insert an empty message for the absent code.
        ASSERT_TRUE(documented.count(code)) << "code " << code << " is not in the manual";
        EXPECT_EQ(documented[code], utf8_of_cp866(orbasm::ErrorMessageTable[code].view())) << "code " << code;
    }
}

TEST(ManualTables, EveryWordOfTheMnemonicTableIsADirectiveSectionOrAnInstructionRow) {
    std::set<std::string> directives, instructions;
    for (const auto& line : section("## Directives")) {
        if (line.rfind("### ", 0) != 0) continue;
        std::istringstream words(line.substr(4));
        for (std::string word; words >> word;) {
            while (!word.empty() && word.back() == ',') word.pop_back();
            // Heading words that are not all capitals, such as "and", are skipped, and so are
            // single letters. A heading "### AA, BB and C" would give AA and BB.
            if (is_word(word) && word.size() > 1) directives.insert(word);
        }
    }
    for (const auto& row : table_rows(section("## Instructions"))) {
        ASSERT_FALSE(row.empty());
        for (const auto& span : code_spans(row[0])) {
            EXPECT_TRUE(is_word(span)) << "not a mnemonic in the instruction table: " << span;
            EXPECT_FALSE(instructions.count(span)) << span << " in two rows";
            instructions.insert(span);
        }
    }
    std::set<std::string> table;
    for (int row = 0; row < orbasm::MNEMONIC_COUNT; ++row) {
        const std::string name = orbasm::MnemonicTable[row].name;
        table.insert(name);
        // The comparison runs both ways: here each word of the program must be in exactly one of
        // the manual's two sets, and the loops after this one look for manual words that the
        // program lacks.
        EXPECT_NE(directives.count(name) + instructions.count(name), 0u) << name << " is not in the manual";
        EXPECT_FALSE(directives.count(name) && instructions.count(name)) << name << " is both";
    }
    for (const auto& word : directives) EXPECT_TRUE(table.count(word)) << "no directive " << word;
    for (const auto& word : instructions) EXPECT_TRUE(table.count(word)) << "no instruction " << word;
}

TEST(ManualTables, TheControlLineTableHasARowForEveryCommand) {
    std::set<char> documented;
    for (const auto& row : table_rows(section("## Control lines"))) {
        ASSERT_FALSE(row.empty());
        for (const auto& span : code_spans(row[0])) {
            ASSERT_TRUE(span.size() >= 2 && span[0] == '*') << "not a control line: " << span;
            // Only the character after the star identifies a command, so several spans for one
            // command merge in the set.
            documented.insert(span[1]);
        }
    }
    std::set<char> commands;
    for (int row = 0; row < orbasm::CONTROL_LINE_COUNT; ++row) commands.insert(orbasm::ControlLineTable[row].command);
    EXPECT_EQ(documented, commands);
}

// orbasm.1 glosses every code: a ".B n" paragraph tag under ERROR CODES.
TEST(ManualTables, TheManualPageGlossesEveryErrorCode) {
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/man/orbasm.1", std::ios::binary);
    // A multiset, so that a code glossed twice differs from the expected single entry; a page that
    // cannot be read leaves it empty and fails as well.
    std::multiset<int> glossed;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Every .SH line decides anew, so the next section heading switches the collecting off.
        if (line.rfind(".SH ", 0) == 0) inside = line == ".SH ERROR CODES";
        // Only tags made of digits alone count, so bold words in the section are passed over and
        // stoi gets at least one digit.
        if (inside && line.rfind(".B ", 0) == 0 && line.size() > 3 &&
            line.find_first_not_of("0123456789", 3) == std::string::npos)
            glossed.insert(std::stoi(line.substr(3)));
    }
    std::multiset<int> codes;
    for (int code = 1; code < int(std::size(orbasm::ErrorMessageTable)); ++code) codes.insert(code);
    EXPECT_EQ(glossed, codes);
}

}  // namespace
