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
//   stderr          the same for standard error (without its bell characters)
//   lacks           with console, listing or stderr: no line of that
//                   output begins with a line of the block
//   files A B ...   the run's directory holds exactly these files
//   hex FILE        the file holds exactly the bytes of the block; a line
//                   "..." at the end: it begins with them
//   file NAME       the run wrote NAME with the block's lines
//   tape A B ...    the files A, B, ... written by earlier runs, put after
//                   each other, are a valid TAP file whose blocks are those
//                   of the block's lines (see tape_blocks)
//
// How the bytes are checked: by the listing's code column for every listed
// line (its first four bytes and the mark for more), and by the object file
// (NAME.bin, or the block of NAME.tap, from a source with at most one ORG
// and no page line), which must hold every annotated byte in order. A line that the listing does not show (a macro
// call, a line under *L-) must be checked by the object. When pass 2 does
// not run, no line is listed, and the lines' bytes are checked by their
// count: the code block that the run reports must hold as many bytes as the
// annotations after the last ORG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// The command word of a source line (after a column-1 label and blanks).
std::string command_word(const std::string& line) {
    std::size_t i = 0;
    if (!line.empty() && line[0] != ' ' && line[0] != '\t')
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ';') ++end;
    return line.substr(i, end - i);
}

// The numbers (from 1) of the lines that call a macro defined in the block.
std::vector<int> call_lines(const std::vector<std::string>& lines) {
    std::set<std::string> macros;
    for (const auto& line : lines) {
        std::string word = command_word(line);
        for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (word == "MAC" && !line.empty() && line[0] != ' ' && line[0] != '\t')
            macros.insert(line.substr(0, line.find_first_of(" \t")));
    }
    std::vector<int> calls;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (macros.count(command_word(lines[i]))) calls.push_back(int(i) + 1);
    return calls;
}

// No line of the text begins with a nonblank line of the block.
void expect_no_line_of(const Block& block, const std::string& text, const std::string& what) {
    std::vector<std::string> shown;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) shown.push_back(squeezed(line));
    for (const auto& line : block.lines) {
        const std::string unwanted = squeezed(line);
        if (unwanted.empty()) continue;
        for (const auto& have : shown)
            EXPECT_NE(have.rfind(unwanted, 0), 0u)
                << "manual.md:" << block.line << ": in the " << what << ": " << have << "\n" << what << ":\n" << text;
    }
}

// The error reports of the listing by the source line they belong to. A
// report from inside a macro expansion (line 34464 on) belongs to the call,
// the last line of the file listed before it. In pass 1 no line is listed
// yet: there it belongs to the first call line after the line of the report
// before it, and reports of one expansion come in the order of its body
// lines, so a body line lower than the one before starts the next call.
// -1 when no such line is found.
std::map<int, std::vector<int>> reports_by_line(const std::string& listing, const std::string& stem,
                                                const std::vector<std::string>& lines,
                                                std::vector<std::string>& elsewhere) {
    std::map<int, std::vector<int>> by_line;
    std::istringstream in(listing);
    int last_listed = -1;
    const std::vector<int> calls = call_lines(lines);
    int last_reported = 0, last_body_line = -1;  // pass 1
    const auto pass1_call = [&](int body_line) {
        if (last_body_line >= 0 && body_line >= last_body_line) return last_reported;
        const auto next = std::upper_bound(calls.begin(), calls.end(), last_reported);
        return next == calls.end() ? -1 : *next;
    };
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
            int line_of_report = number;
            if (number >= 34464) line_of_report = last_listed >= 0 ? last_listed : pass1_call(number);
            by_line[line_of_report].push_back(code);
            if (last_listed < 0) {
                last_body_line = number >= 34464 ? number : -1;
                if (line_of_report >= 0) last_reported = line_of_report;
            }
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

// The blocks of a TAP file, one line each, after checking that the file is
// a sequence of whole blocks with right checksums and that every header's
// length is that of the data block after it. A header (flag 0, 17 bytes):
// "Program: NAME LINE n (LENGTH bytes)" or "Bytes: NAME CODE START,LENGTH";
// any other block: "data LENGTH bytes, flag F" (without its flag and
// checksum).
std::vector<std::string> tape_blocks(const std::string& tap) {
    std::vector<std::string> shown;
    const auto byte = [&](std::size_t at) { return unsigned(static_cast<unsigned char>(tap[at])); };
    const auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    long header_length = -1;  // of the header before this block, -1 after a data block
    for (std::size_t at = 0; at < tap.size();) {
        const std::string which = "block " + std::to_string(shown.size() + 1);
        if (at + 2 > tap.size()) {
            ADD_FAILURE() << which << ": a length cut short";
            break;
        }
        const std::size_t length = word(at);
        if (length < 2 || at + 2 + length > tap.size()) {
            ADD_FAILURE() << which << ": length " << length << " but " << tap.size() - at - 2 << " bytes left";
            break;
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i < length; ++i) sum ^= byte(at + 2 + i);
        EXPECT_EQ(sum, 0u) << which << ": the checksum does not match";
        const unsigned flag = byte(at + 2);
        const std::size_t body = at + 3, body_length = length - 2;
        if (flag == 0) {
            EXPECT_EQ(body_length, 17u) << which << ": a header of " << body_length << " bytes";
            EXPECT_EQ(header_length, -1) << which << ": a header right after a header";
            if (body_length != 17) break;
            std::string name = tap.substr(body + 1, 10);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            const unsigned data_length = word(body + 11), param1 = word(body + 13);
            if (byte(body) == 0)
                shown.push_back("Program: " + name + (param1 < 32768 ? " LINE " + std::to_string(param1) : "") + " (" +
                                std::to_string(data_length) + " bytes)");
            else if (byte(body) == 3)
                shown.push_back("Bytes: " + name + " CODE " + std::to_string(param1) + "," + std::to_string(data_length));
            else
                shown.push_back("header of type " + std::to_string(byte(body)) + ": " + name);
            header_length = long(data_length);
        } else {
            if (header_length >= 0) {
                EXPECT_EQ(long(body_length), header_length) << which << ": not the length that its header gives";
            }
            shown.push_back("data " + std::to_string(body_length) + " bytes, flag " + std::to_string(flag));
            header_length = -1;
        }
        at += 2 + length;
    }
    EXPECT_EQ(header_length, -1) << "the tape ends with a header";
    return shown;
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
    // Reports name a file by its display name: from the last separator on.
    const std::size_t separator = stem.find_last_of("/\\");
    const std::string display = separator == std::string::npos ? stem : stem.substr(separator);
    const auto reported = reports_by_line(listing, display, block.lines, elsewhere);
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
    // The code of the object: the binary file, or the one block of a TAP
    // file without its length, flag and checksum.
    std::string object;
    bool has_object = false;
    if (last.has(stem + ".bin")) {
        object = last.file(stem + ".bin");
        has_object = true;
    } else if (last.has(stem + ".tap") && last.file(stem + ".tap").size() >= 4) {
        object = last.file(stem + ".tap").substr(3);
        object.pop_back();
        has_object = true;
    }
    // Code of another page than 0 is checked by the listing only.
    const bool paged = std::any_of(block.lines.begin(), block.lines.end(), [](const std::string& line) {
        return line.rfind("*P", 0) == 0 && line.find_first_not_of("0 \t", 2) != std::string::npos;
    });
    const bool object_checks = has_object && org_lines <= 1 && !paged;
    if (object_checks) {
        EXPECT_TRUE(same_bytes(e2e::hex(object), all_bytes))
            << "the object file\n  written: " << e2e::hex(object) << "\n  annotated: " << all_bytes;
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
    const bool lacks = has_check(block, "lacks");
    const auto check_lines = [&](const std::string& text, const std::string& what) {
        if (lacks)
            expect_no_line_of(block, text, what);
        else
            expect_lines_in_order(block, text, what);
    };
    if (has_check(block, "console")) check_lines(last.text(), "console output");
    if (has_check(block, "stderr")) {
        std::string err = e2e::cp866_to_utf8(last.err);
        std::erase(err, '\a');  // the bell that rings before the reason
        check_lines(err, "standard error");
    }
    if (has_check(block, "listing")) check_lines(last.listing(last_stem), "listing");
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
    const auto tape_files = check_values(block, "tape");
    if (!tape_files.empty()) {
        std::string tape;
        const auto at = std::find(block.checks.begin(), block.checks.end(), "tape");
        for (auto name = at + 1; name != block.checks.end(); ++name) {
            ASSERT_TRUE(written.count(*name)) << "no earlier example wrote " << *name;
            tape += written[*name];
        }
        std::vector<std::string> want;
        for (const auto& line : block.lines) want.push_back(squeezed(line));
        EXPECT_EQ(tape_blocks(tape), want) << "the tape of the files after \"tape\"";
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
