// The manual's examples: every ```a80 block of docs/manual.md is assembled,
// and what the manual shows beside it must be what orbasm gives, so that a
// change of behaviour that the manual misses fails here.
//
// A block's lines are annotated as the sources of tests/e2e/testdata are
// ("; 3E 05", "; ERROR 4,3 DD", see annotation.hpp). On a macro call line
// the bytes are those of the whole expansion, and the errors those reported
// inside it. Comment lines that begin in column 1 are free text.
//
// An HTML comment right before a block, invisible where the Markdown is
// rendered, says what else to do with it: "<!-- check: WORDS -->".
// Before an a80 block:
//   as NAME.a80     assemble the block under this name (default prog.a80)
//   file NAME       do not assemble the block: it is a file beside the next
//                   block that is assembled (an included source)
//   uses NAME       give the run the file NAME written by an earlier run
//   status N        the exit status (default: the number of errors)
// Before a text block, about the last run:
//   console         every line of the block appears on standard output, in
//                   this order (runs of blanks and tabs count as one blank)
//   listing         the same for the listing
//   files A B ...   the run's directory holds exactly these files
//   hex FILE        the file holds exactly the bytes of the block; a line
//                   "..." at the end: it begins with them
//   file NAME       the run wrote NAME with the block's lines
//
// How the bytes are checked: by the listing's code column for every listed
// line (its first four bytes and the mark for more), and by the object file
// (NAME.bin from a source with at most one ORG), which must hold every
// annotated byte in order. A line that the listing does not show (a macro
// call, a line under *L-) must be checked by the object. When pass 2 does
// not run, no line is listed, and the lines' bytes are checked by their
// count: the code block that the run reports must hold as many bytes as the
// annotations after the last ORG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "annotation.hpp"
#include "harness.hpp"

namespace {
namespace fs = std::filesystem;
using namespace annotation;
using e2e::read_file;

struct Block {
    int line = 0;                     // of the opening fence in the manual
    std::string kind;                 // "a80", "text", ...
    std::vector<std::string> checks;  // the words of the check comments before it
    std::vector<std::string> lines;
};

std::vector<Block> manual_blocks() {
    std::vector<Block> blocks;
    std::istringstream in(read_file(fs::path(PROJECT_SOURCE_DIR) / "docs/manual.md"));
    std::vector<std::string> checks;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string open = "<!-- check:";
        if (line.rfind(open, 0) == 0) {
            std::string words = line.substr(open.size());
            words = words.substr(0, words.find("-->"));
            for (const auto& word : tokens(words)) checks.push_back(word);
            continue;
        }
        if (line.rfind("```", 0) != 0) {
            if (!line.empty()) checks.clear();  // a check comment belongs to the block right after it
            continue;
        }
        Block block;
        block.line = number;
        block.kind = line.substr(3);
        block.checks = checks;
        checks.clear();
        for (std::string body; std::getline(in, body);) {
            ++number;
            if (!body.empty() && body.back() == '\r') body.pop_back();
            if (body.rfind("```", 0) == 0) break;
            block.lines.push_back(body);
        }
        blocks.push_back(block);
    }
    return blocks;
}

// The value after a check word ("as prog.a80" -> "prog.a80"), or "".
std::string check_value(const Block& block, const std::string& word) {
    for (std::size_t i = 0; i + 1 < block.checks.size(); ++i)
        if (block.checks[i] == word) return block.checks[i + 1];
    return "";
}

std::vector<std::string> check_values(const Block& block, const std::string& word) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i + 1 < block.checks.size(); ++i)
        if (block.checks[i] == word) values.push_back(block.checks[i + 1]);
    return values;
}

bool has_check(const Block& block, const std::string& word) {
    return std::find(block.checks.begin(), block.checks.end(), word) != block.checks.end();
}

std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Every nonblank line of the block appears in the text, in this order.
void expect_lines_in_order(const Block& block, const std::string& text, const std::string& what) {
    std::vector<std::string> shown;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) shown.push_back(squeezed(line));
    std::size_t at = 0;
    for (const auto& line : block.lines) {
        const std::string want = squeezed(line);
        if (want.empty()) continue;
        const auto found = std::find(shown.begin() + std::ptrdiff_t(at), shown.end(), want);
        EXPECT_NE(found, shown.end()) << "manual.md:" << block.line << ": not in the " << what << " (in this order): "
                                      << line << "\n" << what << ":\n" << text;
        if (found == shown.end()) return;
        at = std::size_t(found - shown.begin()) + 1;
    }
}

// The error reports of the listing by the source line they belong to. A
// report from inside a macro expansion (line 34464 on) belongs to the call,
// the last line of the file listed before it; -1 when no line was.
std::map<int, std::vector<int>> reports_by_line(const std::string& listing, const std::string& stem,
                                                std::vector<std::string>& elsewhere) {
    std::map<int, std::vector<int>> by_line;
    std::istringstream in(listing);
    int last_listed = -1;
    const std::string bar = "│";
    for (std::string line; std::getline(in, line);) {
        const std::string marker = "] Ошибка (";
        const std::size_t at = line.find(marker);
        if (line.rfind("[", 0) == 0 && at != std::string::npos) {
            const std::string where = line.substr(1, at - 1);
            const std::size_t colon = where.rfind(':');
            const int code = std::stoi(line.substr(at + marker.size()));
            if (colon == std::string::npos || where.substr(0, colon) != stem) {
                elsewhere.push_back(where + " error " + std::to_string(code));
                continue;
            }
            const int number = std::stoi(where.substr(colon + 1));
            by_line[number >= 34464 ? last_listed : number].push_back(code);
            continue;
        }
        // A listed line of file 0: "...│........│00:0012\t..." (or "╡" for the second bar).
        const std::size_t file_at = line.find("00:");
        if (line.find(bar) == std::string::npos || file_at == std::string::npos) continue;
        const std::size_t tab = line.find('\t', file_at);
        const std::string number = line.substr(file_at + 3, tab == std::string::npos ? 0 : tab - file_at - 3);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            last_listed = std::stoi(number);
    }
    return by_line;
}

// The size of the code block that the listing reports: from its first
// address to its last.
std::size_t reported_block_size(const std::string& listing) {
    const std::string first_tag = "Начальный адрес:", last_tag = "Конечный адрес:";
    const std::size_t first_at = listing.find(first_tag), last_at = listing.find(last_tag);
    if (first_at == std::string::npos || last_at == std::string::npos) return std::size_t(-1);
    const unsigned long first = std::strtoul(listing.c_str() + first_at + first_tag.size(), nullptr, 10);
    const unsigned long last = std::strtoul(listing.c_str() + last_at + last_tag.size(), nullptr, 10);
    return std::uint32_t(last + 1 - first);
}

std::string hex_of_block(const Block& block, bool& prefix) {
    std::string bytes;
    prefix = false;
    for (const auto& line : block.lines) {
        if (squeezed(line) == "...") {
            prefix = true;
            continue;
        }
        for (const auto& pair : tokens(line)) bytes += (bytes.empty() ? "" : " ") + pair;
    }
    return bytes;
}

class ManualExamples : public ::testing::Test {
protected:
    std::map<std::string, std::string> beside_next;  // files for the next run
    std::map<std::string, std::string> written;      // every file an earlier run wrote, by name
    e2e::RunResult last;
    std::string last_stem;
    bool ran = false;

    void assemble(const Block& block);
    void check_text(const Block& block);
};

void ManualExamples::assemble(const Block& block) {
    SCOPED_TRACE("the example at manual.md:" + std::to_string(block.line));
    std::string source;
    for (const auto& line : block.lines) source += line + "\r\n";
    const std::string as_file = check_value(block, "file");
    if (!as_file.empty()) {
        beside_next[as_file] = source;
        return;
    }
    std::string name = check_value(block, "as");
    if (name.empty()) name = "prog.a80";
    const std::string stem = name.substr(0, name.rfind('.'));
    std::map<std::string, std::string> inputs = beside_next;
    beside_next.clear();
    for (const auto& used : check_values(block, "uses")) {
        ASSERT_TRUE(written.count(used)) << "no earlier example wrote " << used;
        inputs[used] = written[used];
    }
    inputs[name] = source;
    last = e2e::run(inputs, {name});
    last_stem = stem;
    ran = true;
    for (const auto& [file, bytes] : last.files)
        if (!inputs.count(file)) written[file] = bytes;

    // What the annotations say.
    std::map<int, Expectation> expected;
    std::size_t error_total = 0, block_bytes = 0, org_lines = 0;
    std::string all_bytes;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const std::string& line = block.lines[i];
        if (is_org_line(line)) {
            block_bytes = 0;
            ++org_lines;
        }
        Expectation e;
        std::string mistake;
        if (!line.empty() && line[0] != ';' && parse_annotation(line, e, mistake)) {
            error_total += e.errors.size();
            block_bytes += byte_count(e.bytes);
            if (!e.bytes.empty()) all_bytes += (all_bytes.empty() ? "" : " ") + e.bytes;
            expected[int(i) + 1] = e;
        }
        EXPECT_TRUE(mistake.empty()) << "line " << i + 1 << ": " << mistake;
    }
    const std::string listing = last.listing(stem);
    const std::string out = last.text();

    // The errors, line by line, and the exit status.
    std::vector<std::string> elsewhere;
    const auto reported = reports_by_line(listing, stem, elsewhere);
    EXPECT_TRUE(elsewhere.empty()) << "reports for other files: " << ::testing::PrintToString(elsewhere) << "\n"
                                   << out;
    EXPECT_FALSE(reported.count(-1)) << "a report from a macro expansion before any listed line\n" << out;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const int number = int(i) + 1;
        const auto e = expected.find(number);
        const auto got = reported.find(number);
        EXPECT_EQ(got == reported.end() ? std::vector<int>{} : got->second,
                  e == expected.end() ? std::vector<int>{} : e->second.errors)
            << "line " << number << ": " << block.lines[i] << "\n" << out;
    }
    const std::string status = check_value(block, "status");
    EXPECT_EQ(last.status, status.empty() ? int(std::min<std::size_t>(error_total, 255)) : std::stoi(status)) << out;
    if (error_total > 0) {
        EXPECT_FALSE(last.has(stem + ".bin")) << "an object file after errors";
    }

    // The bytes.
    if (out.find("Проход:02") == std::string::npos) {
        if (!all_bytes.empty()) {
            EXPECT_EQ(reported_block_size(listing), block_bytes) << "bytes counted in pass 1\n" << listing;
        }
        return;
    }
    const bool object_checks = last.has(stem + ".bin") && org_lines <= 1;
    if (object_checks) {
        EXPECT_TRUE(same_bytes(e2e::hex(last.file(stem + ".bin")), all_bytes))
            << "the object file\n  written: " << e2e::hex(last.file(stem + ".bin")) << "\n  annotated: " << all_bytes;
    }
    const auto listed = listed_code(listing);
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const int number = int(i) + 1;
        const auto e = expected.find(number);
        const std::string want = e == expected.end() ? "" : e->second.bytes;
        const auto got = listed.find(number);
        if (got == listed.end()) {
            EXPECT_TRUE(want.empty() || object_checks)
                << "line " << number << " is not listed and its bytes are not in an object file: " << block.lines[i];
            continue;
        }
        // The lines of a macro definition show dots in place of code.
        const std::string shown = got->second == ".. .. .. .." ? "" : got->second;
        EXPECT_TRUE(same_bytes(shown, as_listed(want)))
            << "line " << number << ": " << block.lines[i] << "\n  listed: " << got->second << "\n  annotated: " << want;
    }
}

void ManualExamples::check_text(const Block& block) {
    SCOPED_TRACE("the text at manual.md:" + std::to_string(block.line));
    ASSERT_TRUE(ran) << "no example was assembled before this text";
    if (has_check(block, "console")) expect_lines_in_order(block, last.text(), "console output");
    if (has_check(block, "listing")) expect_lines_in_order(block, last.listing(last_stem), "listing");
    const auto file_names = check_values(block, "files");
    if (!file_names.empty()) {
        std::set<std::string> want;
        const auto at = std::find(block.checks.begin(), block.checks.end(), "files");
        want.insert(at + 1, block.checks.end());
        std::set<std::string> have;
        for (const auto& [name, bytes] : last.files) have.insert(name);
        EXPECT_EQ(have, want);
    }
    const std::string hex_file = check_value(block, "hex");
    if (!hex_file.empty()) {
        ASSERT_TRUE(last.has(hex_file)) << "no " << hex_file;
        bool prefix = false;
        const std::string want = hex_of_block(block, prefix);
        std::string have = e2e::hex(last.file(hex_file));
        if (prefix) have = have.substr(0, want.size());
        EXPECT_EQ(have, want) << hex_file;
    }
    const std::string text_file = check_value(block, "file");
    if (!text_file.empty()) {
        ASSERT_TRUE(last.has(text_file)) << "no " << text_file;
        std::vector<std::string> have;
        for (const auto& line : split_lines(e2e::cp866_to_utf8(last.file(text_file)))) have.push_back(squeezed(line));
        std::vector<std::string> want;
        for (const auto& line : block.lines) want.push_back(squeezed(line));
        while (!have.empty() && have.back().empty()) have.pop_back();
        EXPECT_EQ(have, want) << text_file;
    }
}

TEST_F(ManualExamples, AssembleAndGiveWhatTheManualShows) {
    const auto blocks = manual_blocks();
    std::size_t examples = 0;
    for (const auto& block : blocks) {
        if (block.kind == "a80") {
            ++examples;
            assemble(block);
        } else if (!block.checks.empty()) {
            check_text(block);
        }
    }
    EXPECT_GE(examples, 1u) << "docs/manual.md has no example";
}

}  // namespace
