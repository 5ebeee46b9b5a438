// Annotated sources: every tests/e2e/testdata/*.a80 is assembled, and each
// of its lines is checked against what its comment says it must give. A new
// case is a new line in one of those files. Each file is assembled twice,
// with the same expectations: as written, and with the annotations cut off,
// so that a line is tried both before a comment and ending at its line end
// (a file of pass 1 faults once more, with probes, see below).
//
// How a line is annotated. The annotation is the text after the last ";" of
// the line, when it reads as one of:
//   DD 7E 05            the bytes the line assembles to
//   ERROR 4,3           the error codes reported for the line, in order
//   ERROR 13,12 C3      the errors, and the bytes the line still emits
// A byte written "??" may have any value (a byte kept only for the line's
// size). A line with no annotation (no comment, or a comment that is none of
// these) must give no byte and no error report. A line with a comment of its
// own that must give something carries the annotation as a second comment:
// "\tRET ;back\t; C9". Comment lines that start in column 1 are free text, and
// ";!" lines there are options for the whole file.
//
// How a line is checked. Error reports are matched to lines by the
// "[file:line]" they print; a report for a line without an ERROR annotation
// fails the test, and so does an ERROR annotation without its reports. The
// exit status must be the number of errors, and a run with errors must
// write no object file. Pass 1 ends the run when it reports errors, so a
// file either passes pass 1 cleanly or never reaches pass 2, and its name
// says which, so that every error is pinned to its pass:
//   NAME_pass1.a80      every error is reported in pass 1, and pass 2 must
//                       not run. No line is listed then, so the bytes are
//                       only counted: the code block that the run reports
//                       must hold as many bytes as the annotations of the
//                       lines after the last ORG name, and a third run puts
//                       probe lines around every annotated line that check
//                       its own count (see the end of the test). A file can
//                       probe a value of its own the same way: "D1 EQU X-N"
//                       and "P1 EQU 1/D1 ; ERROR 30" divide by zero exactly
//                       when X is N.
//   any other NAME.a80  pass 1 must report nothing and pass 2 runs: the code
//                       column of every line's listing line (its first four
//                       bytes, and the mark for more) must show the annotated
//                       bytes.
// ";! object": the object file NAME.bin must also hold every annotated byte
// of the file, in order (for files with one ORG or none, in the binary format).
//
// Addresses and setup. A file is assembled from address 0 unless it places
// itself with ORG; lines whose bytes depend on where they lie (JR, DJNZ,
// labels) aim at "$" or at labels of the same file, defined before or after.
// ORG, DISP and the EQU lines that give targets are ordinary lines of the
// file, without annotations. Lines of macro expansions are not keyed by a
// line of their own, so macros and conditional blocks keep their own tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "annotation.hpp"
#include "harness.hpp"

namespace {
namespace fs = std::filesystem;
using namespace annotation;
using e2e::read_file;

std::vector<std::string> annotated_files() {
    std::vector<std::string> names;
    const fs::path dir = fs::path(PROJECT_SOURCE_DIR) / "tests/e2e/testdata";
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".a80") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What one annotated file expects, read from its annotations.
struct FileExpectations {
    std::string name;                    // without ".a80"
    std::vector<std::string> lines;      // the source lines, without line ends
    std::map<int, Expectation> expected;  // by line number, from 1
    bool pass1_only = false;
    bool check_object = false;
    std::size_t block_bytes = 0;  // annotated bytes after the last ORG
    std::string all_bytes;       // every annotated byte, in order
    // What a failure says of a line, by line number: "NAME.a80:7: text" unless
    // noted otherwise (the probe lines name the source line they check).
    std::map<int, std::string> notes;

    std::string describe(int number) const {
        const auto note = notes.find(number);
        if (note != notes.end()) return note->second;
        return name + ".a80:" + std::to_string(number) + ": " + lines[std::size_t(number - 1)];
    }
};

// Assembles source as NAME.a80 and checks it against the expectations.
void check_run(const FileExpectations& f, const std::string& source) {
    const std::string& name = f.name;
    const auto r = e2e::run({{name + ".a80", source}}, {name + ".a80"});
    const std::string out = r.text();
    const bool second_pass = out.find("Проход:02") != std::string::npos;
    ASSERT_EQ(second_pass, !f.pass1_only) << (f.pass1_only ? "pass 2 ran in a _pass1 file\n" : "pass 1 reported errors\n")
                                          << out;

    std::vector<std::string> elsewhere;
    const auto reported = reported_errors(out, name, elsewhere);
    EXPECT_TRUE(elsewhere.empty()) << "reports for other files: " << ::testing::PrintToString(elsewhere);
    std::size_t error_total = 0;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        const int number = int(i) + 1;
        const auto e = f.expected.find(number);
        const auto got = reported.find(number);
        const std::vector<int> want = e == f.expected.end() ? std::vector<int>{} : e->second.errors;
        const std::vector<int> have = got == reported.end() ? std::vector<int>{} : got->second;
        error_total += want.size();
        EXPECT_EQ(have, want) << f.describe(number);
    }
    for (const auto& [number, codes] : reported)
        EXPECT_LE(std::size_t(number), f.lines.size()) << "a report for line " << number << " past the end";
    EXPECT_EQ(r.status, int(std::min<std::size_t>(error_total, 255))) << out;
    if (error_total > 0) {
        EXPECT_FALSE(r.has(name + ".bin")) << "an object file after errors";
    }

    if (f.pass1_only) {
        // The block report: the last ORG address and the last address counted.
        const std::string listing = r.listing(name);
        const std::string first_tag = "Начальный адрес:", last_tag = "Конечный адрес:";
        const std::size_t first_at = listing.find(first_tag), last_at = listing.find(last_tag);
        ASSERT_TRUE(first_at != std::string::npos && last_at != std::string::npos) << listing;
        const unsigned long first = std::strtoul(listing.c_str() + first_at + first_tag.size(), nullptr, 10);
        const unsigned long last = std::strtoul(listing.c_str() + last_at + last_tag.size(), nullptr, 10);
        const std::size_t counted = std::uint32_t(last + 1 - first);
        EXPECT_EQ(counted, f.block_bytes) << "bytes counted in pass 1\n" << listing;
        return;
    }
    const auto listed = listed_code(r.listing(name));
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        const int number = int(i) + 1;
        const auto e = f.expected.find(number);
        const auto got = listed.find(number);
        const std::string want = e == f.expected.end() ? "" : as_listed(e->second.bytes);
        const std::string shown = got == listed.end() ? "<not listed>" : got->second;
        EXPECT_TRUE(same_bytes(shown, want)) << f.describe(number) << "\n  listed: " << shown
                                             << "\n  annotated: " << want;
    }
    if (f.check_object) {
        const std::string object = e2e::hex(r.file(name + ".bin"));
        EXPECT_TRUE(same_bytes(object, f.all_bytes)) << "the object file\n  written: " << object
                                                     << "\n  annotated: " << f.all_bytes;
    }
}

class Annotated : public ::testing::TestWithParam<std::string> {};

TEST_P(Annotated, EveryLineGivesWhatItsCommentSays) {
    FileExpectations f;
    f.name = GetParam();
    const std::string text = read_file(fs::path(PROJECT_SOURCE_DIR) / "tests/e2e/testdata" / (f.name + ".a80"));
    ASSERT_FALSE(text.empty());
    f.lines = split_lines(text);
    f.pass1_only = f.name.size() > 6 && f.name.compare(f.name.size() - 6, 6, "_pass1") == 0;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        const int number = int(i) + 1;
        const std::string& line = f.lines[i];
        if (line.rfind(";! object", 0) == 0) f.check_object = true;
        if (is_org_line(line)) f.block_bytes = 0;  // the block report counts from the last ORG
        Expectation e;
        std::string mistake;
        if (!line.empty() && line[0] != ';' && parse_annotation(line, e, mistake)) {
            f.block_bytes += byte_count(e.bytes);
            if (!e.bytes.empty()) f.all_bytes += (f.all_bytes.empty() ? "" : " ") + e.bytes;
            f.expected[number] = e;
        }
        EXPECT_TRUE(mistake.empty()) << f.name << ".a80:" << number << ": " << mistake;
    }

    // As written, each annotated line ends in its annotation. Without the
    // annotations each ends at its line end (or in its own comment), as the
    // same line does in a source without them: both must give the same.
    std::string plain;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        std::string line = f.lines[i];
        if (f.expected.count(int(i) + 1)) {
            line.resize(line.rfind(';'));
            if (!line.empty() && line.back() == '\t') line.pop_back();
        }
        plain += line + "\r\n";
    }
    {
        SCOPED_TRACE("as written");
        check_run(f, text);
    }
    {
        SCOPED_TRACE("without the annotations");
        check_run(f, plain);
    }
    if (!f.pass1_only) return;

    // Pass 1 lists no line, so the count of each line is checked by probes
    // around it: "ZZSn EQU $" before, "ZZDn EQU $-ZZSn-N" and "ZZPn EQU 1/ZZDn"
    // after, which divides by zero (error 30) exactly when line n counted the
    // N bytes of its annotation.
    FileExpectations probed = f;
    probed.lines.clear();
    probed.expected.clear();
    std::string source;
    auto add = [&](const std::string& line, const Expectation* e, const std::string& note) {
        probed.lines.push_back(line);
        const int number = int(probed.lines.size());
        if (e != nullptr) probed.expected[number] = *e;
        if (!note.empty()) probed.notes[number] = note;
        source += line + "\r\n";
    };
    const Expectation divides_by_zero{"", {30}};
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        const auto e = f.expected.find(int(i) + 1);
        const std::string source_line = f.describe(int(i) + 1);
        if (e == f.expected.end()) {
            add(f.lines[i], nullptr, source_line);
            continue;
        }
        const std::string n = std::to_string(i + 1);
        const std::size_t count = byte_count(e->second.bytes);
        add("ZZS" + n + "\tEQU $", nullptr, "the probe before " + source_line);
        add(f.lines[i], &e->second, source_line);
        add("ZZD" + n + "\tEQU $-ZZS" + n + "-" + std::to_string(count), nullptr, "the probe after " + source_line);
        add("ZZP" + n + "\tEQU 1/ZZD" + n, &divides_by_zero,
            "the count of " + source_line + "\n  (no error 30 here: the line did not count the " +
                std::to_string(count) + " bytes of its annotation)");
    }
    SCOPED_TRACE("with the count of every annotated line probed");
    check_run(probed, source);
}

INSTANTIATE_TEST_SUITE_P(TestData, Annotated, ::testing::ValuesIn(annotated_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
