// Annotated source lines, as tests/e2e/testdata and the manual's examples
// write them: the bytes or the error codes a line must give, in a comment at
// its end ("; DD 7E 05", "; ERROR 4,3 DD"), and the pieces of a run's output
// they are compared with (the reports on the console, the listing's code
// column).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace annotation {

struct Expectation {
    std::string bytes;        // "DD 7E 05", "" for none
    std::vector<int> errors;  // in the order reported
};

// A byte: two hexadecimal digits, or "??" for a byte whose value does not
// matter (emitted only to keep the line's size, as after a failed computation).
bool is_hex_pair(const std::string& token);

// Bytes as written in an annotation against bytes as shown: "??" matches any pair.
bool same_bytes(const std::string& shown, const std::string& annotated);

// Whether the statement of the line is ORG (after a label, if any).
bool is_org_line(const std::string& line);

// The blank-separated words of a text.
std::vector<std::string> tokens(const std::string& text);

// The annotation of one source line; false when its last comment is no
// annotation. A comment that begins with ERROR but does not read as one is
// a mistake in the file and fails the test.
bool parse_annotation(const std::string& line, Expectation& expected, std::string& mistake);

// The number of bytes in "3E 05".
std::size_t byte_count(const std::string& bytes);

// The source lines of a file, split at CR LF, CR or LF.
std::vector<std::string> split_lines(const std::string& text);

// The error codes reported for each line of the file with this display
// name ("[name:line] Ошибка (code): "), and the reports for other files.
std::map<int, std::vector<int>> reported_errors(const std::string& out, const std::string& name,
                                                std::vector<std::string>& elsewhere);

// The code column of every listing line of file 0, by line number: the
// bytes as "3E 05", and "+" after them when the line produced more than four.
std::map<int, std::string> listed_code(const std::string& listing);

// What the listing shows for the annotated bytes: at most four, then "+".
std::string as_listed(const std::string& bytes);

}  // namespace annotation
