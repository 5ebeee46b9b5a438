// zxrun's history: stepping back restores the whole machine (registers,
// every RAM page, the paging, the border, the frame's time, the CPU's hidden
// state), so that going forward again retraces the same steps; reverse runs
// back to a breakpoint; the history keeps what its limit says and fits in
// its budget of bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "zxrun_harness.hpp"

namespace {

#ifdef ORBASM_HAVE_EMULATOR
// A session that records its history from the load on.
struct Machine : e2e::Machine {
    explicit Machine(const std::vector<std::string>& program) : e2e::Machine(program) { history_on(); }
    explicit Machine(const std::string& snapshot) : e2e::Machine({}) {
        load(snapshot);
        history_on();
    }
    // The registers (with HALT, 7FFD, BORDER, FRAMES and T) and a digest of all eight RAM pages.
    std::string whole() {
        std::string pages;
        for (unsigned n = 0; n < 8; ++n)
            pages.append(reinterpret_cast<const char*>(session.machine().page(n).data()), spectrum::PAGE_SIZE);
        return session.command("regs") + " pages=" + std::to_string(std::hash<std::string>{}(pages));
    }
    // The numbers of the reply to "history".
    double history(const char* field) {
        const std::string value = e2e::reply_field(session.command("history"), field);
        return value == "?" ? -1 : std::stod(value);
    }
};

// Writes a counter to #C000 upwards in page 1 and its successor in page 3,
// switching pages between; reads the flags that show MEMPTR; pushes and
// pops through the stack in page 2.
const std::vector<std::string> PAGING_LOOP = {
    "\tORG #8000",       "\tENT START",       "START\tDI",       "\tLD SP,#BF00",   "\tLD BC,#7FFD",
    "\tLD HL,#C000",     "\tLD E,0",
    "LOOP\tLD A,#11",    "\tOUT (C),A",       "\tLD (HL),E",     "\tINC E",         "\tLD A,#13",
    "\tOUT (C),A",       "\tLD (HL),E",       "\tINC HL",
    "\tLD A,(#2800)",    "\tBIT 0,(HL)",      // MEMPTR #2801: F gets bits 3 and 5
    "\tLD A,(#0000)",    "\tBIT 0,(HL)",      // MEMPTR #0001: they are clear
    "\tLD A,E",          "\tAND 7",           "\tOUT (#FE),A",   "\tPUSH HL",       "\tPOP IX",
    "\tJR LOOP",         "*Z80",
};

// IM 2 with a handler that counts; the main loop halts.
const std::vector<std::string> HALT_LOOP = {
    "\tORG #8000",  "\tENT START",    "START\tDI",       "\tLD SP,#BF00",  "\tLD A,#90",      "\tLD I,A",
    "\tIM 2",       "\tXOR A",        "\tLD (COUNT),A",  "\tEI",
    "LOOP\tHALT",   // 800F
    "\tJR LOOP",    // 8010
    "COUNT\tDEFB 0",                  "\tORG #9000",     "\tDEFS 257,#A0", "\tORG #A0A0",
    "\tPUSH AF",    "\tLD A,I",       "\tLD A,(COUNT)",  "\tINC A",        "\tLD (COUNT),A",  "\tPOP AF",
    "\tEI",         "\tRETI",         "*Z80",
};

// Copies the screen to page 0 and back, over and over.
const std::vector<std::string> BLOCK_COPY = {
    "\tORG #8000",       "\tENT START",       "START\tDI",       "LOOP\tLD HL,#4000",
    "\tLD DE,#C000",     "\tLD BC,#1B00",     "\tLDIR",          "\tLD HL,#C000",   "\tLD DE,#4000",
    "\tLD BC,#1B00",     "\tLDIR",            "\tJR LOOP",       "*Z80",
};
#endif

// Stepping forward and back again gives the machine of each step, and from
// there the same steps forward: the memory of every page, the paging, the
// border, the frame's time, the halts and interrupts, the flags that show
// MEMPTR.
TEST(ZxrunHistory, BackRestoresTheWholeMachineAndTheSameFuture) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const struct {
        const char* name;
        const std::vector<std::string>& program;
        unsigned steps;  // as the step command counts them
        std::vector<unsigned> backs;
    } cases[] = {
        {"paging", PAGING_LOOP, 700, {1, 2, 7, 255, 256, 257, 90}},
        {"halt", HALT_LOOP, 200, {1, 2, 7, 31, 90}},  // each HALT repeats some 17,000 times a frame
        {"block copy", BLOCK_COPY, 700, {1, 2, 7, 255, 256, 257, 90}},
    };
    for (const auto& c : cases) {
        Machine m(c.program);
        std::vector<std::string> states = {m.whole()};
        for (unsigned n = 0; n < c.steps; ++n) {
            m("step");
            states.push_back(m.whole());
        }
        std::size_t at = c.steps;
        for (unsigned back : c.backs) {
            char line[32];
            std::snprintf(line, sizeof line, "back %X", back);
            EXPECT_EQ(m(line).substr(0, 16), "ok\nstopped back ") << c.name << " " << line;
            at -= back;
            ASSERT_EQ(m.whole(), states[at]) << c.name << " after " << line << " at step " << at;
            for (unsigned n = 1; n <= back / 2; ++n) {  // forward again over half of it
                m("step");
                ASSERT_EQ(m.whole(), states[++at]) << c.name << " going forward after " << line;
            }
        }
        char line[32];
        std::snprintf(line, sizeof line, "back %zX", at);
        EXPECT_EQ(m(line).substr(0, 16), "ok\nstopped back ") << c.name;
        EXPECT_EQ(m.whole(), states[0]) << c.name;
        EXPECT_EQ(m("back"), "ok\nstopped history pc=8000 page=0 frames=0\n") << c.name;
    }
#endif
}

// A step from a HALT takes the machine into the interrupt; a step back
// takes it back to the HALT, before the frame began, and on to the jump.
TEST(ZxrunHistory, BackAcrossAnInterruptAndAHalt) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m(HALT_LOOP);
    EXPECT_EQ(m("run 3"), "ok\nstopped frames pc=800F page=0 frames=3\n");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=A0A0 page=0 frames=3\n");  // the HALT ends in frame 3's interrupt
    const std::string in_handler = m.whole();
    EXPECT_EQ(m("back"), "ok\nstopped back pc=800F page=0 frames=2\n");  // before the HALT, in frame 2
    EXPECT_EQ(m.reg("HALT"), "0");
    EXPECT_EQ(m.reg("IFF1"), "1");
    EXPECT_EQ(m.reg("SP"), "BF00");
    EXPECT_EQ(m("mem 8012 1"), "ok page=0 02\n");
    EXPECT_EQ(m("back"), "ok\nstopped back pc=8010 page=0 frames=2\n");    // JR LOOP
    EXPECT_EQ(m("back 2"), "ok\nstopped back pc=A0AB page=0 frames=2\n");  // RETI, EI
    EXPECT_EQ(m("mem 8012 1"), "ok page=0 02\n");
    EXPECT_EQ(m("back 4"), "ok\nstopped back pc=A0A3 page=0 frames=2\n");  // POP AF, LD (COUNT),A, INC A, LD A,(COUNT)
    EXPECT_EQ(m("mem 8012 1"), "ok page=0 01\n");
    EXPECT_EQ(m("over"), "ok\nstopped step pc=A0A6 page=0 frames=2\n");
    EXPECT_EQ(m("run 1"), "ok\nstopped frames pc=800F page=0 frames=3\n");
    EXPECT_EQ(m("mem 8012 1"), "ok page=0 02\n");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=A0A0 page=0 frames=3\n");
    EXPECT_EQ(m.whole(), in_handler);
#endif
}

// reverse goes back to the last instruction on a breakpoint (of the page
// given), or to the oldest step held.
TEST(ZxrunHistory, ReverseRunsBackToABreakpoint) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m(PAGING_LOOP);
    const std::string first_stop = m("run 1");
    EXPECT_EQ(first_stop.substr(0, 22), "ok\nstopped frames pc=8");
    const std::string at_stop = m.whole();
    EXPECT_EQ(m("break 8010"), "ok\n");    // the first LD (HL),E, page 1 at #C000
    EXPECT_EQ(m("break 8016 5"), "ok\n");  // the second, but page 2 holds #8016: never a stop
    EXPECT_EQ(m("reverse"), "ok\nstopped breakpoint pc=8010 page=1 frames=0\n");
    const unsigned e = std::stoul(m.reg("DE"), nullptr, 16) & 0xFF;
    const std::string hl = m.reg("HL");
    char line[48], bytes[8];
    std::snprintf(line, sizeof line, "mem %X 1 1", static_cast<unsigned>(std::stoul(hl, nullptr, 16)));
    EXPECT_EQ(m(line), "ok page=1 00\n");  // this iteration's byte in page 1 is not written yet
    std::snprintf(line, sizeof line, "mem %X 1 3", static_cast<unsigned>(std::stoul(hl, nullptr, 16) - 1));
    std::snprintf(bytes, sizeof bytes, "%02X", e);
    EXPECT_EQ(m(line), "ok page=1 " + std::string(bytes) + "\n");  // the last one's in page 3 is
    EXPECT_EQ(m("reverse"), "ok\nstopped breakpoint pc=8010 page=1 frames=0\n");
    EXPECT_EQ(std::stoul(m.reg("DE"), nullptr, 16) & 0xFF, (e - 1) & 0xFF);  // an iteration before
    EXPECT_EQ(m("clear"), "ok\n");
    EXPECT_EQ(m("run 1"), first_stop);  // the same future
    EXPECT_EQ(m.whole(), at_stop);
    EXPECT_EQ(m("reverse"), "ok\nstopped history pc=8000 page=0 frames=0\n");
#endif
}

// With a limit, the oldest steps drop (a checkpoint's run at a time); a
// load, a reset and turning the history off forget it.
// A write watchpoint stops a reverse run before the instruction that wrote,
// with the value it wrote; a read watchpoint does not stop one.
TEST(ZxrunHistory, AWriteWatchpointStopsAReverseRunBeforeTheWrite) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m(HALT_LOOP);
    EXPECT_EQ(m("run 3").substr(0, 17), "ok\nstopped frames");
    EXPECT_EQ(m("mem 8012 1"), "ok page=0 02\n");  // COUNT: frame 0 enabled them after its window
    EXPECT_EQ(m("wp mem 8012 1 w"), "ok 1\n");
    // The handler's LD (COUNT),A at #A0A7 wrote 2 in the frame that began last.
    EXPECT_EQ(m("reverse"), "ok\nstopped watchpoint pc=A0A7 page=0 frames=2 by=A0A7 write=8012 value=02 id=1\n");
    EXPECT_EQ(m("mem 8012 1"), "ok page=0 01\n");
    EXPECT_EQ(m.reg("AF").substr(0, 2), "02");
    EXPECT_EQ(m("reverse"), "ok\nstopped watchpoint pc=A0A7 page=0 frames=1 by=A0A7 write=8012 value=01 id=1\n");
    EXPECT_EQ(m("wp clear"), "ok\n");
    EXPECT_EQ(m("wp mem 8012 1 r"), "ok 2\n");
    EXPECT_EQ(m("reverse"), "ok\nstopped history pc=8000 page=0 frames=0\n");
#endif
}

TEST(ZxrunHistory, TheLimitDropsTheOldestAndALoadForgets) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m(BLOCK_COPY);
    EXPECT_EQ(m("history"), "ok history on held=0 bytes=0 limit=1000000\n");
    EXPECT_EQ(m("history on 3E8"), "ok history on held=0 bytes=0 limit=1000\n");
    EXPECT_EQ(m("run 2").substr(0, 18), "ok\nstopped frames ");
    EXPECT_GE(m.history("held"), 1000);
    EXPECT_LT(m.history("held"), 1000 + spectrum::History::CHECKPOINT_INTERVAL);
    const std::string reply = m("back FFFFF");
    EXPECT_EQ(reply.substr(0, 19), "ok\nstopped history ");
    EXPECT_EQ(reply.find("frames=0"), std::string::npos);  // not back to the start: it was dropped
    EXPECT_EQ(m.history("held"), 0);
    EXPECT_EQ(m("back").substr(0, 19), "ok\nstopped history ");

    m("run 1");
    EXPECT_GT(m.history("held"), 0);
    EXPECT_EQ(m("reset"), "ok pc=0000\n");
    EXPECT_EQ(m.history("held"), 0);
    m("step");
    EXPECT_EQ(m.history("held"), 1);
    EXPECT_EQ(m("history off"), "ok history off\n");
    EXPECT_EQ(m("back"), "error history off (history on records it)\n");
    EXPECT_EQ(m("reverse"), "error history off (history on records it)\n");
    EXPECT_EQ(m("history on"), "ok history on held=0 bytes=0 limit=1000\n");
    for (const char* line : {"back 0", "back -1", "back 123456789", "back 1 2", "history on 0", "history of",
                             "history off 5", "reverse 1"})
        EXPECT_EQ(m(line).substr(0, 6), "error ") << line;
#endif
}

// The log's bytes per step, averaged over the demo's first 50 frames (its
// drawing, then its key loop) and over a block copy: at most 64.
TEST(ZxrunHistory, AStepTakesFewerThan64Bytes) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::string examples = std::string(PROJECT_SOURCE_DIR) + "/examples/";
    auto demo = e2e::run({{"demo.a80", e2e::read_file(examples + "demo.a80")},
                          {"demo_z80.a80", e2e::read_file(examples + "demo_z80.a80")}},
                         {"demo_z80.a80"});
    ASSERT_EQ(demo.status, 0) << demo.text();
    Machine runs[] = {Machine(demo.dir + "/demo_z80.z80"), Machine(BLOCK_COPY)};
    const char* names[] = {"demo", "block copy"};
    for (unsigned n = 0; n < 2; ++n) {
        runs[n]("run 32");
        const double held = runs[n].history("held"), bytes = runs[n].history("bytes");
        EXPECT_GT(held, 100000) << names[n];
        EXPECT_LT(bytes / held, 64) << names[n];
        std::printf("%s: %.0f steps held in %.0f bytes, %.1f bytes a step\n", names[n], held, bytes, bytes / held);
    }
#endif
}

}  // namespace
