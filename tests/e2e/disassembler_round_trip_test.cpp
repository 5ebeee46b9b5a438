// The disassembler against orbasm itself: the text it gives for some bytes
// must assemble back to exactly those bytes, and it must take as many bytes
// as the instruction has. The bytes come from the annotated instruction
// sources (where orbasm's own encodings are written beside every line) and
// from a sweep over every opcode of every table; all the texts of one group
// are assembled in one run, one instruction a line, at the addresses where
// they were disassembled (so that relative jumps come out the same).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "annotation.hpp"
#include "harness.hpp"
#include "z80_disassembler.hpp"

namespace {
namespace fs = std::filesystem;

constexpr std::uint16_t ORIGIN = 0x8000;

struct Case {
    std::string where;  // what a failure names: the source line, or the bytes swept
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> parse_bytes(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (const auto& pair : annotation::tokens(text)) out.push_back(std::uint8_t(std::stoul(pair, nullptr, 16)));
    return out;
}

std::string hex_of(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
        static const char digits[] = "0123456789ABCDEF";
        out += (i ? " " : "");
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Disassembles each case at its place from ORIGIN on; when exact_length is
// set, the whole of the case's bytes must be one instruction. Then assembles
// all the texts in one run and compares each line's bytes with the first
// bytes of its case.
void round_trip(const std::vector<Case>& cases, bool exact_length) {
    std::vector<std::string> lines = {"\tORG " + std::to_string(ORIGIN)};
    std::vector<std::string> expected;  // by case, the bytes its line must give
    std::uint16_t address = ORIGIN;
    for (const auto& c : cases) {
        const auto ins = z80::disassemble(address, std::span<const std::uint8_t>(c.bytes));
        if (exact_length) {
            EXPECT_EQ(ins.length, c.bytes.size()) << c.where << "\n  disassembled: " << ins.text;
        }
        ASSERT_LE(ins.length, c.bytes.size()) << c.where << "\n  disassembled: " << ins.text;
        lines.push_back("\t" + ins.text);
        expected.push_back(hex_of(c.bytes, ins.length));
        address = std::uint16_t(address + ins.length);
    }
    const auto r = e2e::assemble(lines);
    EXPECT_EQ(r.status, 0) << r.text();
    const auto listed = annotation::listed_code(r.listing());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto got = listed.find(int(i) + 2);
        const std::string shown = got == listed.end() ? "<not listed>" : got->second;
        EXPECT_EQ(shown, expected[i]) << cases[i].where << "\n  disassembled: " << lines[i + 1];
    }
}

// The word of a line's statement, after its label, in upper case.
std::string statement_word(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::string word;
    while (at < line.size() && std::isalpha(static_cast<unsigned char>(line[at])))
        word += char(std::toupper(static_cast<unsigned char>(line[at++])));
    return word;
}

TEST(DisassemblerRoundTrip, AnnotatedInstructionsComeBackAsTheirBytes) {
    // The files of clean instruction lines; the data directives among their lines are left out.
    const std::set<std::string> directives = {"DEFB", "DEFW", "DEFM", "DEFR", "DEFS", "EQU",  "ORG",   "DISP",
                                              "ENDD", "ENT",  "TIME", "MAC",  "ENDM", "IF",   "ELSE", "ENDIF"};
    std::vector<Case> cases;
    for (const char* name : {"arithmetic", "bit_shift", "implied", "jumps", "loads", "stack_io", "demo"}) {
        const std::string file = std::string(name) + ".a80";
        const auto lines = annotation::split_lines(e2e::read_file(fs::path(PROJECT_SOURCE_DIR) / "tests/e2e/testdata" / file));
        ASSERT_FALSE(lines.empty()) << file;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            annotation::Expectation e;
            std::string mistake;
            if (line.empty() || line[0] == ';' || !annotation::parse_annotation(line, e, mistake)) continue;
            if (!e.errors.empty() || e.bytes.empty() || e.bytes.find('?') != std::string::npos) continue;
            if (directives.count(statement_word(line))) continue;
            cases.push_back({file + ":" + std::to_string(i + 1) + ": " + line, parse_bytes(e.bytes)});
        }
    }
    EXPECT_GT(cases.size(), 400u);  // the files were found and read
    round_trip(cases, true);
}

// Every opcode of the plain, CB, ED, DD, FD, DD CB and FD CB tables, followed
// by operand bytes that differ from each other, so that a byte taken from the
// wrong place or a length that is wrong shows.
TEST(DisassemblerRoundTrip, EveryOpcodeComesBackAsItsBytes) {
    const std::array<std::uint8_t, 3> operands = {0x85, 0x34, 0x12};
    std::vector<Case> cases;
    const auto add = [&](std::vector<std::uint8_t> bytes) {
        bytes.insert(bytes.end(), operands.begin(), operands.end());
        cases.push_back({"swept bytes " + hex_of(bytes, bytes.size()), bytes});
    };
    for (int op = 0; op < 256; ++op) {
        const auto b = std::uint8_t(op);
        add({b});
        add({0xCB, b});
        add({0xED, b});
        add({0xDD, b});
        add({0xFD, b});
        add({0xDD, 0xCB, 0xFB, b});
        add({0xFD, 0xCB, 0x05, b});
    }
    round_trip(cases, false);
}

}  // namespace
