// zxrun, the Spectrum 128 that debuggers drive: small programs assembled by
// orbasm run under the session's commands, with exact registers, memory and
// stops; and the program itself answering a script on its standard input.
// Without libspectrum and libz80ex the tests say that they were skipped.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zxrun_harness.hpp"

namespace {

#ifdef ORBASM_HAVE_EMULATOR
using e2e::Machine;

// Loads registers, calls a subroutine that sets HL and stores it, and halts.
const std::vector<std::string> CALL_PROGRAM = {
    "\tORG #8000",
    "\tENT START",
    "START\tDI",                // 8000
    "\tLD SP,#BF00",            // 8001
    "\tLD A,#12",               // 8004
    "\tLD BC,#3456",            // 8006
    "\tLD DE,#789A",            // 8009
    "\tLD IX,#BCDE",            // 800C
    "\tEXX",                    // 8010
    "\tLD BC,#1111",            // 8011
    "\tEXX",                    // 8014
    "\tCALL SUB",               // 8015
    "\tLD (#9000),HL",          // 8018
    "\tLD A,5",                 // 801B
    "\tOUT (#FE),A",            // 801D cyan border
    "\tHALT",                   // 801F
    "SUB\tLD HL,#CAFE",         // 8020
    "\tNOP",                    // 8023
    "\tRET",                    // 8024
    "*Z80",
};
#endif

TEST(Zxrun, RunsToTheHaltWithExactRegistersAndMemory) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m(CALL_PROGRAM);
    EXPECT_EQ(m.reg("PC"), "8000");
    EXPECT_EQ(m("run"), "ok\nstopped halt pc=801F page=0 frames=0\n");
    EXPECT_EQ(m.reg("AF").substr(0, 2), "05");
    EXPECT_EQ(m.reg("BC"), "3456");
    EXPECT_EQ(m.reg("DE"), "789A");
    EXPECT_EQ(m.reg("HL"), "CAFE");
    EXPECT_EQ(m.reg("IX"), "BCDE");
    EXPECT_EQ(m.reg("BC'"), "1111");
    EXPECT_EQ(m.reg("SP"), "BF00");
    EXPECT_EQ(m.reg("IFF1"), "0");
    EXPECT_EQ(m.reg("HALT"), "1");
    EXPECT_EQ(m.reg("BORDER"), "5");
    EXPECT_EQ(m("mem 9000 2"), "ok page=0 FECA\n");
    EXPECT_EQ(m("mem BEFE 2"), "ok page=0 1880\n");  // the return address CALL left on the stack
    // Nothing more can happen.
    EXPECT_EQ(m("step"), "ok\nstopped halt pc=801F page=0 frames=0\n");
    EXPECT_EQ(m("run"), "ok\nstopped halt pc=801F page=0 frames=0\n");
    // A new load starts the program afresh, though the CPU was halted.
    EXPECT_EQ(m("load " + m.snapshot), "ok pc=8000\n");
    EXPECT_EQ(m.reg("HALT"), "0");
    EXPECT_EQ(m("run"), "ok\nstopped halt pc=801F page=0 frames=0\n");
    EXPECT_EQ(m.reg("HL"), "CAFE");
#endif
}

TEST(Zxrun, BreakpointsStepsOverAndOut) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m(CALL_PROGRAM);
    EXPECT_EQ(m("break 8015"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=8015 page=0 frames=0\n");
    // Run again from the breakpoint: it is left, not hit again at once.
    EXPECT_EQ(m("over"), "ok\nstopped step pc=8018 page=0 frames=0\n");
    EXPECT_EQ(m.reg("HL"), "CAFE");
    EXPECT_EQ(m.reg("SP"), "BF00");

    Machine again(CALL_PROGRAM);
    EXPECT_EQ(again("break 8015"), "ok\n");
    EXPECT_EQ(again("run"), "ok\nstopped breakpoint pc=8015 page=0 frames=0\n");
    EXPECT_EQ(again("step"), "ok\nstopped step pc=8020 page=0 frames=0\n");  // into SUB
    EXPECT_EQ(again.reg("SP"), "BEFE");
    EXPECT_EQ(again("step"), "ok\nstopped step pc=8023 page=0 frames=0\n");
    EXPECT_EQ(again("out"), "ok\nstopped step pc=8018 page=0 frames=0\n");
    EXPECT_EQ(again.reg("SP"), "BF00");
    // A breakpoint inside a stepped-over call stops there.
    EXPECT_EQ(again("break 8023"), "ok\n");
    EXPECT_EQ(again("clear 8015"), "ok\n");
    Machine third(CALL_PROGRAM);
    EXPECT_EQ(third("break 8015"), "ok\n");
    EXPECT_EQ(third("break 8023"), "ok\n");
    EXPECT_EQ(third("run"), "ok\nstopped breakpoint pc=8015 page=0 frames=0\n");
    EXPECT_EQ(third("over"), "ok\nstopped breakpoint pc=8023 page=0 frames=0\n");
    EXPECT_EQ(third("clear"), "ok\n");
    EXPECT_EQ(third("run"), "ok\nstopped halt pc=801F page=0 frames=0\n");
#endif
}

// The same address on two pages: a breakpoint with a page stops only while
// that page is mapped at #C000, one without a page on either.
TEST(Zxrun, BreakpointsByPageAndPagedMemory) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::vector<std::string> program = {
        "\tORG #8000",
        "\tENT START",
        "START\tDI",
        "\tLD SP,#BF00",
        "\tLD BC,#7FFD",
        "\tLD A,#11",
        "\tOUT (C),A",        // page 1 at #C000
        "\tCALL #C000",
        "\tLD A,#13",
        "\tOUT (C),A",        // page 3
        "\tCALL #C000",
        "\tHALT",
        "*P1",
        "\tORG #C000",
        "\tLD D,1",
        "\tRET",
        "*P3",
        "\tORG #C000",
        "\tLD D,3",
        "\tRET",
        "*Z80",
    };
    Machine m(program);
    EXPECT_EQ(m("break C000 3"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=C000 page=3 frames=0\n");
    EXPECT_EQ(m.reg("DE").substr(0, 2), "01");  // page 1's routine has run
    EXPECT_EQ(m.reg("7FFD"), "13");
    EXPECT_EQ(m("mem C000 2"), "ok page=3 1603\n");
    EXPECT_EQ(m("mem C000 2 1"), "ok page=3 1601\n");
    EXPECT_EQ(m("mem 7FFF 2"), "ok page=3 00F3\n");  // the end of page 5, the start of page 2
    EXPECT_EQ(m("mem FFFF 2"), "ok page=3 0000\n");  // the address wraps to the ROM

    Machine any(program);
    EXPECT_EQ(any("break C000"), "ok\n");
    EXPECT_EQ(any("run"), "ok\nstopped breakpoint pc=C000 page=1 frames=0\n");
    EXPECT_EQ(any("run"), "ok\nstopped breakpoint pc=C000 page=3 frames=0\n");

    // Clearing one page's breakpoint keeps another page's at the same address.
    // Below #C000 a page stops only where it is mapped: page 2 from #8000.
    Machine some(program);
    for (const char* line : {"break 8004 5", "break 800E 2", "break C000 1", "break C000 3", "clear C000 1"})
        EXPECT_EQ(some(line), "ok\n") << line;
    EXPECT_EQ(some("run"), "ok\nstopped breakpoint pc=800E page=1 frames=0\n");
    EXPECT_EQ(some.reg("DE").substr(0, 2), "01");
    EXPECT_EQ(some("run"), "ok\nstopped breakpoint pc=C000 page=3 frames=0\n");
#endif
}

// IM 2 with a handler that counts: a run of N frames takes N interrupts,
// the same every time; a step over HALT waits for the next interrupt.
TEST(Zxrun, FramesAndInterruptsAreDeterministic) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::vector<std::string> program = {
        "\tORG #8000",
        "\tENT START",
        "START\tDI",
        "\tLD SP,#BF00",
        "\tLD A,#90",
        "\tLD I,A",
        "\tIM 2",
        "\tXOR A",
        "\tLD (COUNT),A",
        "\tEI",
        "LOOP\tHALT",
        "\tJR LOOP",
        "COUNT\tDEFB 0",
        "\tORG #9000",
        "\tDEFS 257,#A0",       // the vector table: every vector is #A0A0
        "\tORG #A0A0",
        "\tPUSH AF",
        "\tLD A,(COUNT)",
        "\tINC A",
        "\tLD (COUNT),A",
        "\tPOP AF",
        "\tEI",
        "\tRETI",
        "*Z80",
    };
    Machine m(program);
    EXPECT_EQ(m("run 5"), "ok\nstopped frames pc=800F page=0 frames=5\n");
    EXPECT_EQ(m("mem 8012 1"), "ok page=0 04\n");  // the first frame began before EI
    EXPECT_EQ(m.reg("IM"), "2");
    EXPECT_EQ(m.reg("FLAGS"), "-Z---P--");  // XOR A; the handler keeps AF
    EXPECT_EQ(m.reg("I"), "90");
    const std::string regs = m.session.command("regs");
    Machine twin(program);
    twin("run 5");
    EXPECT_EQ(twin.session.command("regs"), regs);

    EXPECT_EQ(m("break A0A0"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=A0A0 page=0 frames=5\n");
    EXPECT_EQ(m.reg("HALT"), "0");
    EXPECT_EQ(m("out"), "ok\nstopped step pc=8010 page=0 frames=5\n");
    EXPECT_EQ(m("clear"), "ok\n");
    EXPECT_EQ(m("over"), "ok\nstopped step pc=800F page=0 frames=5\n");  // JR LOOP
    EXPECT_EQ(m("over"), "ok\nstopped step pc=8010 page=0 frames=6\n");  // HALT until the interrupt is over
    EXPECT_EQ(m("mem 8012 1"), "ok page=0 06\n");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=800F page=0 frames=6\n");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=A0A0 page=0 frames=7\n");  // a step into the interrupt
#endif
}

TEST(Zxrun, RefusesMalformedCommands) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    zxrun::Session empty("");
    EXPECT_EQ(empty.command("regs"), "error no snapshot loaded\n");
    EXPECT_EQ(empty.command("load /nonexistent.z80").substr(0, 6), "error ");
    Machine m(CALL_PROGRAM);
    for (const char* line : {"break", "break 10000", "break 8000 8", "break zz", "clear 8000 1 2", "mem 8000",
                             "mem 0 1001", "mem 0 1 9", "run x", "run 1 2", "frob", "screen /nonexistent/dir/s.png"})
        EXPECT_EQ(m(line).substr(0, 6), "error ") << line;
    EXPECT_EQ(m(""), "");
    EXPECT_EQ(m.reg("PC"), "8000");  // nothing has run
    // A screen image in base64: the PNG signature, then IHDR of 320 x 256.
    const std::string screen = m("screen");
    EXPECT_EQ(screen.substr(0, 14), "ok iVBORw0KGgo");
#endif
}

// Contention is on unless the command or --uncontended turns it off: a loop
// in contended memory (from 0x6000) ends later in the frame with it on.
TEST(Zxrun, ContentionCanBeTurnedOff) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::vector<std::string> program = {
        "\tORG #8000", "\tENT START", "START\tDI", "\tJP #6000",
        "\tORG #6000", "\tLD HL,0", "LOOP\tINC HL", "\tLD A,H", "\tCP #10", "\tJR NZ,LOOP", "\tHALT", "*Z80"};
    Machine m(program);
    EXPECT_EQ(m("contention"), "ok contention on\n");
    for (const char* line : {"contention of", "contention on off", "contention ON"})
        EXPECT_EQ(m(line), "error contention [on|off]\n") << line;
    EXPECT_EQ(m("run"), "ok\nstopped halt pc=6009 page=0 frames=2\n");
    const std::string contended = "FRAMES=2 T=" + m.reg("T");
    EXPECT_EQ(contended, "FRAMES=2 T=4404");
    EXPECT_EQ(m("contention off"), "ok contention off\n");
    EXPECT_EQ(m("load " + m.snapshot), "ok pc=8000\n");
    EXPECT_EQ(m("contention"), "ok contention off\n");  // a load keeps it
    EXPECT_EQ(m("run"), "ok\nstopped halt pc=6009 page=0 frames=1\n");
    const std::string uncontended = "FRAMES=1 T=" + m.reg("T");
    // 24 T-states to the loop, 4096 loops of 29 less the last jump's 5, the HALT, less a frame.
    EXPECT_EQ(uncontended, "FRAMES=1 T=47899");

    auto r = e2e::assemble(program);
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string script = "run\nregs\n";
    test_support::ProgramOptions options;
    options.directory = r.dir;
    options.input = &script;
    for (const bool off : {false, true}) {
        std::vector<std::string> args = {"--rom", ""};
        if (off) args.push_back("--uncontended");
        args.push_back("test.z80");
        const auto run = test_support::run_program(ZXRUN_PATH, args, options);
        EXPECT_NE(run.out.find(off ? uncontended : contended), std::string::npos) << run.out;
    }
#endif
}

// The program: a script given at once. Commands other than pause, break and
// clear wait for the run before them to stop; pause stops it where it is.
TEST(Zxrun, TheProgramAnswersAScript) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    auto r = e2e::assemble(CALL_PROGRAM);
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string script = "break 8020\nrun\nregs\nrun\nmem 9000 2\nquit\n";
    test_support::ProgramOptions options;
    options.directory = r.dir;
    options.input = &script;
    auto run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "test.z80"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string expected_start = "ok pc=8000\nok\nok\nstopped breakpoint pc=8020 page=0 frames=0\nok AF=12";
    EXPECT_EQ(run.out.substr(0, expected_start.size()), expected_start);
    EXPECT_NE(run.out.find("\nok\nstopped halt pc=801F page=0 frames=0\nok page=0 FECA\nok\n"), std::string::npos)
        << run.out;

    const std::string paused = "run\npause\nregs\n";
    options.input = &paused;
    run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "test.z80"}, options);
    EXPECT_EQ(run.out.substr(0, 47), "ok pc=8000\nok\nok\nstopped pause pc=8000 page=0 f");

    // A line longer than any command is answered once and dropped to its end.
    const std::string flood = std::string(200000, 'x') + "\nregs\n";
    options.input = &flood;
    run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "test.z80"}, options);
    EXPECT_EQ(run.out.substr(0, 42), "ok pc=8000\nerror line too long\nok AF=0000 ");

    // While a run goes on, break and quit act at once: a program that loops
    // for ever stops at the breakpoint, or ends.
    auto loop = e2e::assemble({"\tORG #8000", "\tENT START", "START\tDI", "LOOP\tJR LOOP", "*Z80"});
    ASSERT_EQ(loop.status, 0) << loop.text();
    options.directory = loop.dir;
    options.timeout_seconds = 10;
    const std::string stop = "run\nbreak 8001\nregs\nquit\n";
    options.input = &stop;
    run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "test.z80"}, options);
    EXPECT_EQ(run.status, 0);
    const std::string stopped = "ok pc=8000\nok\nok\nstopped breakpoint pc=8001 page=0 ";
    EXPECT_EQ(run.out.substr(0, stopped.size()), stopped) << run.out;
    const std::string leave = "run\nquit\n";
    options.input = &leave;
    run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "test.z80"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ok pc=8000\nok\nok\n");
    // With --realtime ten frames take a fifth of a second (nine waits of 20 ms).
    const std::string frames = "run A\nregs\n";
    options.input = &frames;
    const auto began = std::chrono::steady_clock::now();
    run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "--realtime", "test.z80"}, options);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_NE(run.out.find("stopped frames pc=8001 page=0 frames=10\nok AF="), std::string::npos) << run.out;
    EXPECT_GE(took, std::chrono::milliseconds(170));

    options.directory = r.dir;
    options.input = nullptr;  // (the program ends at once: nothing reads its input)
    auto missing = test_support::run_program(ZXRUN_PATH, {"--rom", "", "nothing.z80"}, options);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
#endif
}

#ifdef ORBASM_HAVE_EMULATOR
// The text of a man page's tag line with its macro, quotes and font changes
// removed: ".BI break " addr" " \\fR[\\fIpage\\fR]"" gives "break addr [page]".
std::string tag_text(const std::string& line) {
    std::string text;
    bool quoted = false;
    for (std::size_t i = line.find(' '); i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'f') i += 2;
        else if (line[i] != ' ' || quoted) text += line[i];
    }
    return text;
}

// The lines of man/zxrun.1 from the line ".SH name" to the next ".SH".
std::vector<std::string> man_section(const std::string& name) {
    std::istringstream page(e2e::read_file(std::string(PROJECT_SOURCE_DIR) + "/man/zxrun.1"));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH", 0) == 0) inside = line == ".SH " + name;
        else if (inside) lines.push_back(line);
    }
    EXPECT_FALSE(lines.empty()) << "man/zxrun.1 has no section " << name;
    return lines;
}

// The tags of a section's .TP entries.
std::vector<std::string> man_tags(const std::string& section) {
    const std::vector<std::string> lines = man_section(section);
    std::vector<std::string> tags;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP") tags.push_back(tag_text(lines[i + 1]));
    return tags;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
#endif

// The man page lists the session's commands with their arguments, in the
// order of help, the words that act at once during a run, and the words
// that begin lines that are not replies.
TEST(Zxrun, TheManPageListsTheCommandTable) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    std::vector<std::string> commands, at_once;
    for (const zxrun::Command& command : zxrun::Session::commands()) {
        commands.push_back(std::string(command.word) + (command.arguments.empty() ? "" : " ") + lower(command.arguments));
        if (command.while_running == zxrun::WhileRunning::AT_ONCE) at_once.emplace_back(command.word);
    }
    EXPECT_EQ(man_tags("COMMANDS"), commands);

    std::vector<std::string> listed;  // the .B lines of the sentence that names them
    bool inside = false;
    for (const std::string& line : man_section("DESCRIPTION")) {
        if (line.find("read between frames:") != std::string::npos) inside = true;
        else if (inside && line.rfind(".B", 0) == 0) listed.push_back(tag_text(line.substr(0, line.find(" ,"))));
        if (inside && line.rfind("act at once", 0) == 0) break;
    }
    EXPECT_EQ(listed, at_once);

    const std::vector<std::string> notices(std::begin(zxrun::NOTICE_WORDS), std::end(zxrun::NOTICE_WORDS));
    EXPECT_EQ(man_tags("NOTICES"), notices);
    for (const std::string& word : notices) EXPECT_TRUE(word != "ok" && word != "error") << word;
#endif
}

// What waits for a stop: the held commands and unknown words; the commands
// that act at once do not, except quit behind held commands. While it runs
// the session itself refuses what the program holds.
TEST(Zxrun, DuringARunOnlyTheCommandsThatActAtOnceAreAnswered) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const struct {
        const char* line;
        bool waits_alone, waits_behind_held;
    } cases[] = {
        {"regs", true, true},        {"load x.z80", true, true}, {"run 5", true, true},
        {"help", true, true},        {"frob", true, true},       {"pause", false, false},
        {" break 8000 3", false, false}, {"clear", false, false},    {"quit", false, true},
        {"contention off", false, false},
        {"key SPACE down", false, false}, {"tape x.tap", false, false}, {"watch on", false, false}, {"listen on", false, false},
        {"save x.z80", false, false}, {"reset", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zxrun::Session::waits_for_stop(c.line, false), c.waits_alone) << c.line;
        EXPECT_EQ(zxrun::Session::waits_for_stop(c.line, true), c.waits_behind_held) << c.line;
    }

    Machine m({"\tORG #8000", "\tENT START", "START\tDI", "LOOP\tJR LOOP", "*Z80"});
    ASSERT_EQ(m.session.command("run"), "ok\n");
    const std::vector<std::string> held = {"load " + m.snapshot, "regs", "mem 8000 1", "screen", "run", "step",
                                           "over", "out", "help", "reset"};
    for (const std::string& line : held)
        EXPECT_EQ(m.session.command(line), "error running: pause first\n") << line;
    EXPECT_TRUE(m.session.running());
    EXPECT_EQ(m.session.command("break 8001"), "ok\n");
    EXPECT_EQ(m.session.command("clear 8001"), "ok\n");
    EXPECT_EQ(m.session.run_slice(), "");  // the breakpoint is gone: the frame ends
    EXPECT_EQ(m.session.command("pause").substr(0, 22), "ok\nstopped pause pc=80");
    EXPECT_EQ(m.session.command("mem 8001 2"), "ok page=0 18FE\n");
#endif
}

// The manual's picture of the debugger is the demo's screen when it stops at
// the breakpoint on WAITKEY: what zxrun shows there today.
TEST(Zxrun, TheManualsPictureIsTheDemoAtItsBreakpoint) {
    NEEDS_ROM();
#ifdef ORBASM_HAVE_EMULATOR
    const std::string& rom = e2e::OPENSE_ROM;
    const std::string examples = std::string(PROJECT_SOURCE_DIR) + "/examples/";
    auto r = e2e::run({{"demo.a80", e2e::read_file(examples + "demo.a80")},
                       {"demo_z80.a80", e2e::read_file(examples + "demo_z80.a80")}},
                      {"demo_z80.a80"});
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string listing = r.listing("demo_z80");
    const std::size_t at = listing.find("\tWAITKEY ");
    ASSERT_NE(at, std::string::npos);
    const std::string address = listing.substr(listing.find('#', at) + 1, 4);
    zxrun::Session session(rom);
    ASSERT_EQ(session.command("load " + r.dir + "/demo_z80.z80").substr(0, 2), "ok");
    session.command("break " + address);
    session.command("run");
    std::string stop;
    for (int slices = 0; session.running() && slices < 500; ++slices) stop += session.run_slice();
    ASSERT_EQ(stop.substr(0, 26), "stopped breakpoint pc=" + address);
    const std::string png = r.dir + "/screen.png";
    ASSERT_EQ(session.command("screen " + png), "ok\n");
    EXPECT_TRUE(e2e::read_file(png) == e2e::read_file(std::string(PROJECT_SOURCE_DIR) + "/docs/debugging-demo.png"))
        << "the manual's picture is out of date";
#endif
}

}  // namespace
