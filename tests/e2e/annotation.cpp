/*
 * Reduces annotated source lines and the text a run prints to values that can be compared. Bytes
 * from an annotation and from the listing's code column take one textual form, pairs joined by
 * single spaces, with " +" marking a listing line cut at four bytes, so a comparison is a walk
 * over two strings. Source lines and reports are keyed by line numbers from 1. The functions share
 * no state; results go back through return values and reference parameters.
 */
#include "annotation.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace annotation {

bool is_hex_pair(const std::string& token) {
    if (token == "??") return true;
    return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
           std::isxdigit(static_cast<unsigned char>(token[1]));
}

bool same_bytes(const std::string& shown, const std::string& annotated) {
    // The length test also compares the number of bytes; after it, spaces and the "+" mark must
    // match in place. Only a "?" on the annotated side is a wildcard, so the argument order
    // matters.
    if (shown.size() != annotated.size()) return false;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (annotated[i] != '?' && annotated[i] != shown[i]) return false;
    return true;
}

bool is_org_line(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;  // the label
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (line.size() < at + 3) return false;
    std::string word = line.substr(at, 3);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The character after the word must be a blank, a control character or the line's end, so
    // "ORGAN" does not match. Without the unsigned cast, a byte above 127 could be negative and
    // pass as a blank.
    return word == "ORG" && (line.size() == at + 3 || static_cast<unsigned char>(line[at + 3]) <= ' ');
}

std::vector<std::string> tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Fills expected while it reads, so after a false return it may hold the first few bytes or codes
// and must be discarded. A plain comment returns false with mistake untouched.
bool parse_annotation(const std::string& line, Expectation& expected, std::string& mistake) {
    const std::size_t semicolon = line.rfind(';');
    if (semicolon == std::string::npos) return false;
    std::vector<std::string> words = tokens(line.substr(semicolon + 1));
    if (words.empty()) return false;
    std::size_t first_byte = 0;
    if (words[0] == "ERROR") {
        if (words.size() < 2) {
            mistake = "ERROR without codes";
            return false;
        }
        std::string list = words[1];
        std::replace(list.begin(), list.end(), ',', ' ');
        for (const auto& code : tokens(list)) {
            // At most two digits, which also keeps std::stoi within range.
            if (code.find_first_not_of("0123456789") != std::string::npos || code.size() > 2) {
                mistake = "ERROR with a code that is no number: " + code;
                return false;
            }
            expected.errors.push_back(std::stoi(code));
        }
        first_byte = 2;
    }
    for (std::size_t i = first_byte; i < words.size(); ++i) {
        if (!is_hex_pair(words[i])) {
            if (expected.errors.empty()) return false;  // a plain comment
            mistake = "ERROR followed by something other than bytes: " + words[i];
            return false;
        }
        std::string pair = words[i];
        for (char& c : pair) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        expected.bytes += (expected.bytes.empty() ? "" : " ") + pair;
    }
    return true;
}

// N pairs with single spaces between them take 3N-1 characters: "3E 05" has 5, and (5+1)/3 is 2.
// An empty string gives 1/3, which is 0.
std::size_t byte_count(const std::string& bytes) { return (bytes.size() + 1) / 3; }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // Empty lines are kept, since a line's index gives its number.
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::map<int, std::vector<int>> reported_errors(const std::string& out, const std::string& name,
                                                std::vector<std::string>& elsewhere) {
    std::map<int, std::vector<int>> by_line;
    const std::string marker = "] Ошибка (";
    for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
        // Searches backwards for the bracket that opens the report; it must start a line, so the
        // name and number lie between it and the marker.
        const std::size_t open = out.rfind("\n[", at);
        const std::size_t close = out.find("): ", at);
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string where = out.substr(open + 2, at - open - 2);
        const std::size_t colon = where.rfind(':');
        const int code = std::stoi(out.substr(at + marker.size(), close - at - marker.size()));
        if (colon == std::string::npos || where.substr(0, colon) != name) {
            elsewhere.push_back(where + " error " + std::to_string(code));
            continue;
        }
        by_line[std::stoi(where.substr(colon + 1))].push_back(code);
    }
    return by_line;
}

std::map<int, std::string> listed_code(const std::string& listing) {
    std::map<int, std::string> by_line;
    std::istringstream lines(listing);
    const std::string bar = "│", more = "╡";
    // Offsets are in bytes, and the bar and the mark must be equally long, as bar.size() steps
    // over either. A line without the bar right after five bytes gets no entry.
    for (std::string line; std::getline(lines, line);) {
        // address (5), "│", eight characters of code, "│" or "╡", "00:", the number, a tab
        if (line.size() < 5 + bar.size() + 8 + bar.size() + 4 || line.compare(5, bar.size(), bar) != 0) continue;
        const std::size_t code_at = 5 + bar.size();
        const std::size_t mark_at = code_at + 8;
        const bool longer = line.compare(mark_at, more.size(), more) == 0;
        if (!longer && line.compare(mark_at, bar.size(), bar) != 0) continue;
        const std::size_t file_at = mark_at + bar.size();
        if (line.compare(file_at, 3, "00:") != 0) continue;
        const std::size_t tab = line.find('\t', file_at);
        if (tab == std::string::npos) continue;
        const std::string number = line.substr(file_at + 3, tab - file_at - 3);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string out;
        const std::string code = line.substr(code_at, 8);
        // Stops at the first blank pair: "3E05" padded to eight gives "3E 05", and the "  off   "
        // of a skipped line gives an empty string.
        for (std::size_t i = 0; i < 8 && code[i] != ' '; i += 2) out += (out.empty() ? "" : " ") + code.substr(i, 2);
        if (longer) out += " +";
        by_line[std::stoi(number)] = out;
    }
    return by_line;
}

std::string as_listed(const std::string& bytes) {
    if (byte_count(bytes) <= 4) return bytes;
    // Four pairs and three spaces are 11 characters: "01 02 03 04 05" becomes "01 02 03 04 +", the
    // form listed_code builds.
    return bytes.substr(0, 11) + " +";
}


}  // namespace annotation
