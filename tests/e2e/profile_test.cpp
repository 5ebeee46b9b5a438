// zxrun's profile: small programs run with profile on, and the rows of the
// file that profile FILE writes, each worked out by hand from the T-states
// of the instructions (and, in contended memory, from the ULA's delays).
// Every file's T-states add up to the time the machine ran.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "zxrun_harness.hpp"

namespace {

#ifdef ORBASM_HAVE_EMULATOR
const std::string HEADING = "# page address executions tstates reads writes interrupts interrupt_tstates\n";

// A session on the snapshot of a program, with the ROM given as bytes from
// 0 (the rest zeros), or no ROM.
struct Profiled : e2e::Machine {
    Profiled(const std::vector<std::string>& program, const std::vector<std::uint8_t>& rom)
        : e2e::Machine(program, e2e::RomBytes{std::string(rom.begin(), rom.end())}) {}
    std::string profile() {
        EXPECT_EQ(session.command("profile " + dir + "/profile.txt"), "ok\n");
        return e2e::read_file(dir + "/profile.txt");
    }
};

// The sum of the T-states column of a profile's rows.
std::uint64_t total_tstates(const std::string& text) {
    std::istringstream in(text);
    std::uint64_t total = 0;
    for (std::string line; std::getline(in, line);) {
        if (line[0] == '#') continue;
        std::istringstream row(line);
        std::string page, address;
        std::uint64_t executions = 0, tstates = 0;
        row >> page >> address >> executions >> tstates;
        total += tstates;
    }
    return total;
}

struct ProfileCase {
    const char* name;
    std::vector<std::string> program;
    std::vector<std::string> rows;     // each a whole line of the file
    std::vector<std::string> absent;   // beginnings of lines that the file must not have
    std::vector<std::uint8_t> rom = {};
};

// The loop of the issue, at #6000 with LD B,N first: 6000 LD B,N / 6002 NOP / 6003 DJNZ / 6005 HALT.
std::vector<std::string> contended_loop(const char* count, const std::vector<std::string>& before) {
    std::vector<std::string> lines = {"\tORG #8000", "\tENT START", "START\tDI"};
    lines.insert(lines.end(), before.begin(), before.end());
    for (const char* line : {"\tJP #6000", "\tORG #6000", "\tLD B,", "LOOP\tNOP", "\tDJNZ LOOP", "\tHALT", "*Z80"})
        lines.push_back(line);
    lines[lines.size() - 5] += count;
    return lines;
}

// From the snapshot's start (T-state 0 of a frame) to #6000 at T 16641, the
// first contended T-state of the screen's line 10: DI 4, LD BC 10, 639
// rounds of 26 less the last jump's 5, two NOPs 8, JP 10.
const std::vector<std::string> TO_LINE_10 = {"\tLD BC,639", "WAIT\tDEC BC", "\tLD A,B",  "\tOR C",
                                             "\tJR NZ,WAIT", "\tNOP",      "\tNOP"};

const std::vector<ProfileCase> CASES = {
    {"a loop in uncontended memory",
     {"\tORG #8000", "\tENT START", "START\tDI", "\tLD B,100", "LOOP\tNOP", "\tDJNZ LOOP", "\tHALT", "*Z80"},
     {"2 8000 1 4 0 0 0 0", "2 8001 1 7 0 0 0 0",
      "2 8003 100 400 0 0 0 0",   // 100 x 4
      "2 8004 100 1295 0 0 0 0",  // 99 x 13 + 8
      "2 8006 1 4 0 0 0 0"},
     {"2 8002 ", "2 8005 "}},
    // Contended memory costs nothing while the ULA draws the border.
    {"the loop in contended memory, in the top border", contended_loop("100", {}),
     {"5 6000 1 7 0 0 0 0", "5 6002 100 400 0 0 0 0", "5 6003 100 1295 0 0 0 0"}, {}},
    // From T 16641, at the start of a line's contended stretch; each
    // contended cycle waits 6, 5, 4, 3, 2, 1, 0, 0 by its T-state from the
    // line's start, modulo 8. LD B,3: fetch at 0 (+6) to 10, read at 10 (+4)
    // to 17. NOP at 17 (+5) to 26: 9. DJNZ at 26 (+4) to 34, IR to 35, read
    // at 35 (+3) to 41, five cycles on its operand at 41 (+5), 47, 48 (+6),
    // 55, 56 (+6) to 63: 37. NOP at 63 to 67: 4. DJNZ at 67 (+3), IR 75, read
    // at 75 (+3) to 81, cycles at 81 (+5), 87, 88 (+6), 95, 96 (+6) to 103:
    // 36. NOP at 103 to 107: 4. DJNZ at 107 (+3) to 115, read at 115 (+3)
    // to 121: 14.
    {"the loop in contended memory, while the screen is drawn", contended_loop("3", TO_LINE_10),
     {"5 6000 1 17 0 0 0 0",
      "5 6002 3 17 0 0 0 0",  // 9 + 4 + 4
      "5 6003 3 87 0 0 0 0"}, {}},  // 37 + 36 + 14
    // A hundred rounds cross the lines' uncontended stretches (the same
    // walk of the cycles over the frame; the timing tests hold this loop's
    // count to Fuse's).
    {"the long loop in contended memory, while the screen is drawn", contended_loop("100", TO_LINE_10),
     {"5 6002 100 405 0 0 0 0", "5 6003 100 2127 0 0 0 0"}, {}},
    // The same address in two pages: a row for each; CALL and RET write and
    // read the stack.
    {"code in pages 1 and 3 at #C000",
     {"\tORG #8000", "\tENT START", "START\tDI", "\tLD SP,#BF00", "\tLD BC,#7FFD", "\tLD A,#11", "\tOUT (C),A",
      "\tCALL #C000", "\tLD A,#13", "\tOUT (C),A", "\tCALL #C000", "\tHALT", "*P1", "\tORG #C000", "\tLD D,1",
      "\tRET", "*P3", "\tORG #C000", "\tLD D,3", "\tINC D", "\tRET", "*Z80"},
     {"1 C000 1 7 0 0 0 0", "1 C002 1 10 0 0 0 0", "3 C000 1 7 0 0 0 0", "3 C002 1 4 0 0 0 0",
      "3 C003 1 10 0 0 0 0", "2 BEFE 0 0 2 2 0 0", "2 BEFF 0 0 2 2 0 0"},
     {"0 C000 ", "1 C003 "}},
    // 0100 LD A,(HL) / INC HL / RET in the ROM.
    {"a ROM routine",
     {"\tORG #8000", "\tENT START", "START\tDI", "\tLD SP,#BF00", "\tLD HL,DATA", "\tCALL #0100", "\tHALT",
      "DATA\tDEFB 1", "*Z80"},
     {"R 0100 1 7 0 0 0 0", "R 0101 1 6 0 0 0 0", "R 0102 1 10 0 0 0 0", "2 800B 0 0 1 0 0 0"},
     {"R 0000 ", "R 0103 "},
     std::vector<std::uint8_t>(0x100, 0x00)},
    // HALT from T 42: 4, then waiting steps of 4 up to T 70910 of the frame
    // (17716 of them), then the interrupt at T 2 of the next, 19 (IM 2,
    // whose vector is read at #90FF and #9100). The handler's RET reads
    // what the acceptance pushed.
    {"an interrupt taken at a HALT",
     {"\tORG #8000", "\tENT START", "START\tDI", "\tLD SP,#BF00", "\tLD A,#90", "\tLD I,A", "\tIM 2", "\tEI",
      "\tHALT", "\tDI", "\tHALT", "\tORG #9000", "\tDEFS 257,#A0", "\tORG #A0A0", "\tRET", "*Z80"},
     {"2 800B 1 70887 0 0 1 19",  // 4 + 17716 x 4 + 19
      "2 800C 1 4 0 0 0 0", "2 90FF 0 0 1 0 0 0", "2 9100 0 0 1 0 0 0", "2 A0A0 1 10 0 0 0 0",
      "2 BEFE 0 0 1 1 0 0", "2 BEFF 0 0 1 1 0 0"},
     {"2 9000 ", "2 9101 "}},
    // LDIR runs once a byte: 3 x 21 + 16. The operands (of LD A,(nn), and
    // the displacement and opcode after DD CB) are no data; IX is 0.
    {"the data of LDIR",
     {"\tORG #8000", "\tENT START", "START\tDI", "\tLD HL,#9100", "\tLD DE,#9200", "\tLD BC,3", "\tLDIR",
      "\tLD A,(#9000)", "\tLD (IX+5),A", "\tSET 1,(IX+6)", "\tHALT", "*Z80"},
     {"2 800A 3 58 0 0 0 0", "2 800C 1 13 0 0 0 0", "2 9000 0 0 1 0 0 0", "2 9100 0 0 1 0 0 0",
      "2 9101 0 0 1 0 0 0", "2 9102 0 0 1 0 0 0", "2 9200 0 0 0 1 0 0", "2 9201 0 0 0 1 0 0",
      "2 9202 0 0 0 1 0 0", "R 0005 0 0 0 1 0 0", "2 800F 1 19 0 0 0 0", "2 8012 1 23 0 0 0 0",
      "R 0006 0 0 1 1 0 0"},
     {"2 8002 ", "2 800D ", "2 800E ", "2 8010 ", "2 8011 ", "2 8013 ", "2 8014 ", "2 8015 ", "2 9103 ",
      "2 9203 "}},
};
#endif

TEST(Profile, RowsAreTheHandWorkedFigures) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    for (const ProfileCase& c : CASES) {
        std::vector<std::uint8_t> rom = c.rom;
        if (!rom.empty()) rom.insert(rom.end(), {0x7E, 0x23, 0xC9});
        Profiled m(c.program, rom);
        ASSERT_EQ(m("profile on"), "ok profile on\n") << c.name;
        EXPECT_EQ(m("run").substr(0, 16), "ok\nstopped halt ") << c.name;
        const std::string text = m.profile();
        EXPECT_EQ(text.substr(0, HEADING.size()), HEADING) << c.name;
        for (const std::string& row : c.rows)
            EXPECT_NE(text.find("\n" + row + "\n"), std::string::npos) << c.name << ": no row " << row << "\n" << text;
        for (const std::string& start : c.absent)
            EXPECT_EQ(text.find("\n" + start), std::string::npos) << c.name << ": a row " << start << "\n" << text;
        const auto& machine = m.session.machine();
        EXPECT_EQ(total_tstates(text), machine.tstates()) << c.name;
    }
#endif
}

// Rows come by page (R, then 0 to 7) and address, page 5 and page 2 with
// their fixed places before #C000.
TEST(Profile, RowsAreSortedByPageThenAddress) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Profiled m({"\tORG #8000", "\tENT START", "START\tDI", "\tLD SP,#BF00", "\tLD BC,#7FFD", "\tLD A,#15",
                "\tOUT (C),A", "\tLD (#C001),A", "\tLD (#4001),A", "\tLD A,#12", "\tOUT (C),A", "\tLD (#C000),A",
                "\tLD A,#11", "\tOUT (C),A", "\tLD (#FFFF),A", "\tLD (#0000),A", "\tLD (#BFFF),A", "\tHALT", "*Z80"},
               {});
    m("profile on");
    m("run");
    std::string text = m.profile();
    std::vector<std::string> data;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.ends_with(" 0 0 0 1 0 0")) data.push_back(line.substr(0, 6));
    EXPECT_EQ(data, (std::vector<std::string>{"R 0000", "1 FFFF", "2 BFFF", "2 C000", "5 4001", "5 C001"}))
        << text;
#endif
}

// on, off, clear and the word alone; counts kept across a load; a file
// that cannot be written; no profile while the machine runs.
TEST(Profile, CommandsTurnCountingOnAndOffAndClearIt) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::vector<std::string> program = {"\tORG #8000", "\tENT START", "START\tDI", "\tLD B,2",
                                              "LOOP\tDJNZ LOOP", "\tHALT", "*Z80"};
    Profiled m(program, {});
    EXPECT_EQ(m("profile"), "ok profile off\n");
    EXPECT_EQ(m.profile(), HEADING);
    EXPECT_EQ(m("profile on"), "ok profile on\n");
    EXPECT_EQ(m("profile"), "ok profile on\n");
    m("step");
    m("step");
    EXPECT_EQ(m("profile off"), "ok profile off\n");
    m("run");
    EXPECT_EQ(m.profile(), HEADING + "2 8000 1 4 0 0 0 0\n2 8001 1 7 0 0 0 0\n");
    EXPECT_EQ(m("load " + m.dir + "/test.z80"), "ok pc=8000\n");
    EXPECT_EQ(m("profile"), "ok profile off\n");
    EXPECT_EQ(m("profile on"), "ok profile on\n");
    m("step");
    EXPECT_EQ(m.profile(), HEADING + "2 8000 2 8 0 0 0 0\n2 8001 1 7 0 0 0 0\n");
    EXPECT_EQ(m("profile clear"), "ok\n");
    EXPECT_EQ(m.profile(), HEADING);
    EXPECT_EQ(m("profile on"), "ok profile on\n");  // clear kept it on
    m("step");
    EXPECT_EQ(m.profile(), HEADING + "2 8001 1 7 0 0 0 0\n");
    EXPECT_EQ(m("profile /nonexistent/dir/p.txt"), "error cannot write /nonexistent/dir/p.txt\n");

    Profiled looping({"\tORG #8000", "\tENT START", "START\tDI", "LOOP\tJR LOOP", "*Z80"}, {});
    ASSERT_EQ(looping.session.command("run"), "ok\n");
    EXPECT_EQ(looping.session.command("profile on"), "error running: pause first\n");
    EXPECT_TRUE(zxrun::Session::waits_for_stop("profile out.txt", false));
#endif
}

}  // namespace
