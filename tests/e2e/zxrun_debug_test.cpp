// zxrun's debugging commands on small programs assembled by orbasm: the
// expression language of conditions and logpoints, breakpoints with
// conditions, hit counts and log messages, watchpoints on memory and ports,
// disassembly, the call stack, T-state counts, and editing registers and
// memory. Every expected value is worked out from the program by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zxrun_harness.hpp"

#ifdef ORBASM_HAVE_EMULATOR
#include "zx_expression.hpp"
#endif

namespace {

#ifdef ORBASM_HAVE_EMULATOR
using e2e::Machine;

// A loop whose head (LOOP, #8006) is reached with B = 5, 4, 3, 2, 1.
const std::vector<std::string> LOOP_PROGRAM = {
    "\tORG #8000",
    "\tENT START",
    "START\tDI",          // 8000
    "\tLD HL,#1234",      // 8001
    "\tLD B,5",           // 8004
    "LOOP\tLD A,B",       // 8006
    "\tDJNZ LOOP",        // 8007
    "\tHALT",             // 8009
    "*Z80",
};

// A store through HL, reads through IX (one in the DD CB form), a paging
// write to #7FFD and a read of an absolute address.
const std::vector<std::string> ACCESS_PROGRAM = {
    "\tORG #8000",
    "\tENT START",
    "START\tDI",           // 8000
    "\tLD SP,#BF00",       // 8001
    "\tLD HL,#9000",       // 8004
    "\tLD A,#2A",          // 8007
    "\tLD (HL),A",         // 8009
    "\tLD IX,#9000",       // 800A
    "\tLD B,(IX+0)",       // 800E
    "\tBIT 0,(IX+1)",      // 8011 DD CB 01 46
    "\tLD A,(#9001)",      // 8015
    "\tLD BC,#7FFD",       // 8018
    "\tLD A,#13",          // 801B
    "\tOUT (C),A",         // 801D
    "\tLD A,(#9002)",      // 801F
    "\tHALT",              // 8022
    "*Z80",
};
#endif

// The language of conditions and log messages, as the adapter's
// expression.js reads it: each text with the value it gives on a machine
// whose registers the program sets, or the error it is refused with.
TEST(ZxrunDebug, TheExpressionLanguage) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m({"\tORG #8000", "\tENT START", "START\tDI", "\tLD SP,#BF00", "\tLD BC,#1234", "\tLD DE,#5678",
               "\tLD HL,#9000", "\tLD IX,#9001", "\tEXX", "\tLD DE,#ABCD", "\tEXX", "\tLD A,#80", "\tOR A",
               "\tHALT", "\tORG #9000", "\tDEFB #11,#22,#33", "*Z80"});
    ASSERT_EQ(m("run"), "ok\nstopped halt pc=8019 page=0 frames=0\n");
    // OR A with A=#80: S set, the rest clear but P/V (one bit set: odd parity, clear): F = #80.
    const struct {
        const char* text;
        int value;  // -1: refused or failed with the error
        const char* error;
        zxrun::ValueKind kind;
    } cases[] = {
        {"B", 0x12, "", zxrun::KIND_BYTE},
        {"c", 0x34, "", zxrun::KIND_BYTE},  // C is the register, any case
        {"FC", 0, "", zxrun::KIND_BIT},
        {"FS", 1, "", zxrun::KIND_BIT},
        {"F", 0x80, "", zxrun::KIND_BYTE},
        {"AF", 0x8080, "", zxrun::KIND_WORD},
        {"DE'", 0xABCD, "", zxrun::KIND_WORD},
        {"de'", 0xABCD, "", zxrun::KIND_WORD},
        {"$", 0x8019, "", zxrun::KIND_WORD},
        {"PC", 0x8019, "", zxrun::KIND_WORD},
        {"SP", 0xBF00, "", zxrun::KIND_WORD},
        {"(HL)", 0x11, "", zxrun::KIND_BYTE},
        {"(IX)", 0x22, "", zxrun::KIND_BYTE},
        {"W(HL)", 0x2211, "", zxrun::KIND_WORD},
        {"w(IX+1)", 0x0033, "", zxrun::KIND_WORD},
        {"(HL+(IX)-#20)", 0x33, "", zxrun::KIND_BYTE},  // #9000+#22-#20: the byte at #9002
        {"2+3*4", 20, "", zxrun::KIND_WORD},               // left to right, as orbasm
        {"1+(HL)*2", 0x24, "", zxrun::KIND_WORD},
        {"-1", 0xFFFF, "", zxrun::KIND_WORD},
        {"-7%3", 0xFFFF, "", zxrun::KIND_WORD},  // -1, the sign of the dividend
        {"-7/2", 0xFFFD, "", zxrun::KIND_WORD},  // -3, toward zero
        {"100/7", 14, "", zxrun::KIND_WORD},
        {"#FF00&#0FF0|1^3", 0x0F02, "", zxrun::KIND_WORD},
        {"%101", 5, "", zxrun::KIND_WORD},
        {"5 % %11", 2, "", zxrun::KIND_WORD},
        {"\"A\"", 0x41, "", zxrun::KIND_WORD},
        {"70000", 70000 & 0xFFFF, "", zxrun::KIND_WORD},
        {"-200*300", 0, "the product is too large", zxrun::KIND_WORD},
        {"B=#12", 1, "", zxrun::KIND_BIT},
        {"B<>#12", 0, "", zxrun::KIND_BIT},
        {"1+1=2", 1, "", zxrun::KIND_BIT},  // arithmetic before the comparison
        {"3>2>1", 0, "", zxrun::KIND_BIT},  // (3>2)>1
        {"D<=#56 && E>=#78", 1, "", zxrun::KIND_BIT},
        {"B=0 || C=#34", 1, "", zxrun::KIND_BIT},
        {"B=0 || C=0 && 1", 0, "", zxrun::KIND_BIT},
        {"1 || 1/0", 1, "", zxrun::KIND_BIT},   // the right side is not evaluated
        {"0 && 1/0", 0, "", zxrun::KIND_BIT},
        {"5 && 7", 1, "", zxrun::KIND_BIT},
        {"1/0", -1, "division by zero", zxrun::KIND_WORD},
        {"B%0", -1, "division by zero", zxrun::KIND_WORD},
        {"(1", -1, "a \")\" is missing after \"(1\"", zxrun::KIND_WORD},
        {"1 2", -1, "unexpected \"2\"", zxrun::KIND_WORD},
        {"1+", -1, "an operand is missing", zxrun::KIND_WORD},
        {"#G", -1, "a digit must follow #", zxrun::KIND_WORD},
        {"\"AB\"", -1, "a character constant is one character between double quotes", zxrun::KIND_WORD},
        {"LOOP", -1, "LOOP is not defined", zxrun::KIND_WORD},
        {"IM", -1, "IM is not defined", zxrun::KIND_WORD},
        {"AF''", -1, "unexpected \"'\"", zxrun::KIND_WORD},
        {"1 & & 2", -1, "no operand at \"& 2\"", zxrun::KIND_WORD},
    };
    for (const auto& c : cases) {
        zxrun::Expression e;
        std::string error;
        std::uint16_t value = 0;
        if (!e.compile(c.text, error)) {
            EXPECT_EQ(error, c.error) << c.text;
            EXPECT_EQ(c.value, -1) << c.text << ": " << error;
            continue;
        }
        const zxrun::EvalStatus status = e.evaluate(m.session.machine(), value);
        if (c.value < 0 || status != zxrun::EVAL_DONE) {
            EXPECT_EQ(std::string(zxrun::eval_message(status)), c.error) << c.text;
        } else {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(e.kind(), c.kind) << c.text;
        }
    }
    EXPECT_EQ(zxrun::format_value(0x05, zxrun::KIND_BYTE) + zxrun::format_value(0x1F, zxrun::KIND_WORD) +
                  zxrun::format_value(1, zxrun::KIND_BIT),
              "#05#001F1");
#endif
}

// Breakpoints at LOOP with conditions, hit counts and log messages: what
// runs until the halt give, each stop shown by B at the stop.
TEST(ZxrunDebug, ConditionsHitCountsAndLogpoints) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::string LOG = "log pc=8006 page=0 ";
    const struct {
        const char* command;
        std::string expected;  // "B=xx" for each stop at LOOP, the log lines, then "halt"
    } cases[] = {
        {"break 8006", "B=05 B=04 B=03 B=02 B=01 halt"},
        {"break 8006 if B=2", "B=02 halt"},
        {"break 8006 if b<3 && HL=#1234", "B=02 B=01 halt"},
        {"break 8006 if (#8005)=5", "B=05 B=04 B=03 B=02 B=01 halt"},  // the operand of LD B,5
        {"break 8006 if B=#FF", "halt"},
        {"break 8006 if FZ", "halt"},  // DJNZ leaves the flags: Z stays clear from the load
        {"break 8006 hits 3", "B=03 halt"},
        {"break 8006 hits >=4", "B=02 B=01 halt"},
        {"break 8006 hits %2", "B=04 B=02 halt"},
        {"break 8006 if B<4 hits 2", "B=02 halt"},  // the hits where the condition holds
        {"break 8006 0 hits 1", "halt"},            // page 0 never holds #8006
        {"break 8006 2 hits 1", "B=05 halt"},
        {"break 8006 log B={B} HL={HL} flag {FC}, {B=3}!",
         LOG + "B=#05 HL=#1234 flag 0, 0!\n" + LOG + "B=#04 HL=#1234 flag 0, 0!\n" + LOG +
             "B=#03 HL=#1234 flag 0, 1!\n" + LOG + "B=#02 HL=#1234 flag 0, 0!\n" + LOG +
             "B=#01 HL=#1234 flag 0, 0!\nhalt"},
        {"break 8006 if B&1 hits >=2 log odd {B} at {W(#8002)-#34}",
         LOG + "odd #03 at #1200\n" + LOG + "odd #01 at #1200\nhalt"},
        {"break 8006 log {B/(HL)}", LOG + "<division by zero>\n" + LOG + "<division by zero>\n" + LOG +
                                        "<division by zero>\n" + LOG + "<division by zero>\n" + LOG +
                                        "<division by zero>\nhalt"},
    };
    for (const auto& c : cases) {
        Machine m(LOOP_PROGRAM);
        ASSERT_EQ(m(c.command), "ok\n") << c.command;
        std::string got;
        for (int runs = 0; runs < 10; ++runs) {
            std::string reply = m("run");
            ASSERT_EQ(reply.substr(0, 3), "ok\n") << c.command;
            reply.erase(0, 3);
            const std::size_t stop = reply.find("stopped ");
            ASSERT_NE(stop, std::string::npos) << c.command;
            got += reply.substr(0, stop);
            if (reply.find("stopped halt", stop) == stop) {
                got += "halt";
                break;
            }
            EXPECT_EQ(reply.substr(stop), "stopped breakpoint pc=8006 page=0 frames=0\n") << c.command;
            got += "B=" + m.reg("BC").substr(0, 2) + " ";
        }
        EXPECT_EQ(got, c.expected) << c.command;
    }

    // A breakpoint set again starts afresh: its count, and what it carries.
    Machine m(LOOP_PROGRAM);
    EXPECT_EQ(m("break 8006 hits 2"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=8006 page=0 frames=0\n");
    EXPECT_EQ(m("break 8006 hits 2"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=8006 page=0 frames=0\n");
    EXPECT_EQ(m.reg("BC").substr(0, 2), "02");
    EXPECT_EQ(m("break 8006"), "ok\n");  // plain again
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=8006 page=0 frames=0\n");
    EXPECT_EQ(m("clear 8006"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped halt pc=8009 page=0 frames=0\n");

    for (const char* line : {"break 8006 if", "break 8006 if B=", "break 8006 if X=1", "break 8006 hits 0",
                             "break 8006 hits >3", "break 8006 hits %", "break 8006 log {B", "break 8006 log {}",
                             "break 8006 hits 2 if B=1", "break 8006 9 if B=1"})
        EXPECT_EQ(m(line).substr(0, 6), "error ") << line;
    EXPECT_EQ(m("break 8006 hits 2 if B=1"),
              "error unexpected \"if B=1\": if EXPR, hits N|>=N|%N and log TEXT follow in this order\n");
    EXPECT_EQ(m("break 8006 if X=1"), "error condition: X is not defined\n");
    EXPECT_EQ(m("break 8006 9"), "error break ADDR [PAGE]: a hexadecimal address and a page from 0 to 7\n");

    // A condition that is never true does not stop a run of 1000 frames.
    Machine loop({"\tORG #8000", "\tENT START", "START\tDI", "LOOP\tINC HL", "\tLD A,(HL)", "\tJR LOOP", "*Z80"});
    EXPECT_EQ(loop("break 8001 if A=#FF && (HL)<>#FF"), "ok\n");
    EXPECT_EQ(loop("run 3E8"), "ok\nstopped frames pc=8002 page=0 frames=1000\n");
#endif
}

// Watchpoints on memory (data accesses only) and on ports with a mask: the
// stop after the instruction that made the access, with what it accessed.
TEST(ZxrunDebug, WatchpointsOnMemoryAndPorts) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const struct {
        const char* command;
        const char* stop;  // the first stop of a run
    } cases[] = {
        {"wp mem 9000 w", "stopped watchpoint pc=800A page=0 frames=0 by=8009 write=9000 value=2A id=1"},
        {"wp mem 8FFF 2 rw", "stopped watchpoint pc=800A page=0 frames=0 by=8009 write=9000 value=2A id=1"},
        {"wp mem 9000 r", "stopped watchpoint pc=8011 page=0 frames=0 by=800E read=9000 value=2A id=1"},
        {"wp mem 9001 1 r", "stopped watchpoint pc=8015 page=0 frames=0 by=8011 read=9001 value=00 id=1"},
        {"wp mem 9001 1 r 2", "stopped watchpoint pc=8015 page=0 frames=0 by=8011 read=9001 value=00 id=1"},
        {"wp mem 9001 1 r 3", "stopped halt pc=8022 page=3 frames=0"},  // page 2 holds #9001
        {"wp mem 9002 r", "stopped watchpoint pc=8022 page=3 frames=0 by=801F read=9002 value=00 id=1"},
        {"wp port 7FFD 8002 w", "stopped watchpoint pc=801F page=3 frames=0 by=801D out=7FFD value=13 id=1"},
        {"wp port 00FD 8002 rw", "stopped watchpoint pc=801F page=3 frames=0 by=801D out=7FFD value=13 id=1"},
        {"wp port 7FFD FFFF r", "stopped halt pc=8022 page=3 frames=0"},
        {"wp port FE FF w", "stopped halt pc=8022 page=3 frames=0"},
        // Opcode and operand fetches are no data accesses: the code itself,
        // and #8FFF, read by no instruction.
        {"wp mem 8000 23 rw", "stopped halt pc=8022 page=3 frames=0"},
        {"wp mem 8FFF r", "stopped halt pc=8022 page=3 frames=0"},
    };
    for (const auto& c : cases) {
        Machine m(ACCESS_PROGRAM);
        EXPECT_EQ(m(c.command), "ok 1\n") << c.command;
        EXPECT_EQ(m("run"), "ok\n" + std::string(c.stop) + "\n") << c.command;
    }

    // Two at once, listed, cleared one by one; a run goes on from a stop.
    Machine m(ACCESS_PROGRAM);
    EXPECT_EQ(m("wp mem 9000 2 rw"), "ok 1\n");
    EXPECT_EQ(m("wp port 7FFD 8002 w"), "ok 2\n");
    EXPECT_EQ(m("wp mem C000 10000 w 7"), "ok 3\n");
    EXPECT_EQ(m("wp"), "ok 1,mem,9000,2,rw 2,port,7FFD,8002,w 3,mem,C000,10000,w,7\n");
    EXPECT_EQ(m("run"), "ok\nstopped watchpoint pc=800A page=0 frames=0 by=8009 write=9000 value=2A id=1\n");
    EXPECT_EQ(m("run"), "ok\nstopped watchpoint pc=8011 page=0 frames=0 by=800E read=9000 value=2A id=1\n");
    EXPECT_EQ(m("wp clear 1"), "ok\n");
    EXPECT_EQ(m("wp clear 1"), "error wp clear: no watchpoint 1\n");
    EXPECT_EQ(m("run"), "ok\nstopped watchpoint pc=801F page=3 frames=0 by=801D out=7FFD value=13 id=2\n");
    EXPECT_EQ(m("wp clear"), "ok\n");
    EXPECT_EQ(m("wp"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped halt pc=8022 page=3 frames=0\n");
    for (const char* line : {"wp mem", "wp mem 9000", "wp mem 9000 0 r", "wp mem 9000 10001 r", "wp mem 9000 x",
                             "wp mem 9000 1 r 8", "wp port 7FFD r", "wp port 7FFD 8002 x", "wp frob", "wp clear x"})
        EXPECT_EQ(m(line).substr(0, 6), "error ") << line;
#endif
}

// disasm in orbasm's syntax: a routine of the ROM at a known address, and
// code written as DEFB that orbasm writes otherwise or not at all.
TEST(ZxrunDebug, Disassembly) {
    NEEDS_ROM();
#ifdef ORBASM_HAVE_EMULATOR
    const std::string& rom = e2e::OPENSE_ROM;
    Machine m({"\tORG #8000", "\tENT START",
               "START\tDEFB #DD,#CB,#05,#46",  // 8000
               "\tDEFB #FD,#7C",               // 8004
               "\tDEFB #ED,#70",               // 8006
               "\tDEFB #DD,#00",               // 8008
               "\tDEFB #FD,#36,#FE,#12",       // 800A
               "\tDEFB #ED,#4B,#34,#12",       // 800E
               "\tDEFB #CB,#36",               // 8012
               "\tDEFB #10,#FE",               // 8014
               "\tORG #C000",
               "\tDEFB #C9",
               "*P1",
               "\tORG #C000",
               "\tDEFB #3E,#01",
               "*Z80"},
              rom);
    // The frame interrupt's routine of opense.rom (bytes E5 F5 21 78 5C 34 20 06 2C).
    EXPECT_EQ(m("disasm 38 6"), "ok 0038 E5 PUSH HL\t0039 F5 PUSH AF\t003A 21785C LD HL,#5C78\t003D 34 INC (HL)\t"
                                "003E 2006 JR NZ,#0046\t0040 2C INC L\n");
    EXPECT_EQ(m("disasm 8000 B"),
              "ok 8000 DDCB0546 BIT 0,(IX+5)\t8004 FD7C DEFB #FD,#7C ; LD A,IYH\t8006 ED70 INF\t"
              "8008 DD DEFB #DD ; prefix without effect\t8009 00 NOP\t800A FD36FE12 LD (IY-2),#12\t"
              "800E ED4B3412 LD BC,(#1234)\t8012 CB36 SLI (HL)\t8014 10FE DJNZ #8014\t8016 00 NOP\t8017 00 NOP\n");
    EXPECT_EQ(m("disasm C000 1"), "ok C000 C9 RET\n");
    EXPECT_EQ(m("disasm C000 1 1"), "ok C000 3E01 LD A,#01\n");
    EXPECT_EQ(m("disasm FFFF 2"), "ok FFFF 00 NOP\t0000 F3 DI\n");  // the address wraps
    // Starts before an address: from the known starts given, and the ROM's
    // entry points (#0038 is one: E5 F5 21.. 34 20..).
    EXPECT_EQ(m("starts 8014 3 known 8000"), "ok guessed=0 800A 800E 8012\n");
    EXPECT_EQ(m("starts 8012 3 known 8000"), "ok guessed=0 8009 800A 800E\n");
    EXPECT_EQ(m("starts 3E 3"), "ok guessed=0 0039 003A 003D\n");
    for (const char* line : {"disasm", "disasm 8000", "disasm 8000 0", "disasm 8000 401", "disasm 8000 1 8",
                             "starts 8000", "starts 8000 2 x", "starts 8000 2 known zz"})
        EXPECT_EQ(m(line).substr(0, 6), "error ") << line;
#endif
}

// The call stack from a CALL, an RST (into a ROM made for the test) and
// the frame interrupt, taken at a HALT; returns take it down again, and a
// frame whose place on the stack was overwritten is a guess.
TEST(ZxrunDebug, ACallStackFromTheStack) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::vector<std::string> program = {
        "\tORG #8000",
        "\tENT START",
        "START\tDI",         // 8000
        "\tLD SP,#BF00",     // 8001
        "\tIM 1",            // 8004
        "\tCALL SUB1",       // 8006, returns to 8009
        "\tHALT",            // 8009
        "\tORG #8100",
        "SUB1\tRST #10",     // 8100, returns to 8101
        "\tRET",             // 8101
        "\tORG #8200",
        "SUB2\tEI",          // 8200
        "\tHALT",            // 8201, the interrupt returns to 8202
        "\tDI",              // 8202
        "\tRET",             // 8203
        "*Z80",
    };
    auto r = e2e::assemble({"\tORG 0", "\tDEFS #10", "\tJP #8200", "\tDEFS #38-$", "\tEI", "\tRET",
                            "\tDEFS #4000-$"});
    ASSERT_EQ(r.status, 0) << r.text();
    ASSERT_EQ(r.files["test.bin"].size(), 0x4000u);
    Machine m(program, e2e::RomBytes{r.files["test.bin"]});
    EXPECT_EQ(m("stack"), "ok\n");
    EXPECT_EQ(m("break 38"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=0038 page=0 frames=1\n");
    EXPECT_EQ(m("stack"), "ok 8202,interrupt,BEFA,2,0 8101,rst,BEFC,2,0 8009,call,BEFE,2,0\n");
    EXPECT_EQ(m("out"), "ok\nstopped step pc=8202 page=0 frames=1\n");
    EXPECT_EQ(m("stack"), "ok 8101,rst,BEFC,2,0 8009,call,BEFE,2,0\n");
    EXPECT_EQ(m("poke BEFE 0000"), "ok\n");
    EXPECT_EQ(m("stack"), "ok 8101,rst,BEFC,2,0 8009,call,BEFE,2,1\n");
    EXPECT_EQ(m("poke BEFE 0980"), "ok\n");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=8203 page=0 frames=1\n");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=8101 page=0 frames=1\n");
    EXPECT_EQ(m("stack"), "ok 8009,call,BEFE,2,0\n");
    // The stack moved above the frame without a return: a guess.
    EXPECT_EQ(m("set SP BF00"), "ok\n");
    EXPECT_EQ(m("stack"), "ok 8009,call,BEFE,2,1\n");
    EXPECT_EQ(m("set SP BEFE"), "ok\n");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=8009 page=0 frames=1\n");
    EXPECT_EQ(m("stack"), "ok\n");
    // A load starts with none.
    EXPECT_EQ(m("load " + m.dir + "/test.z80"), "ok pc=8000\n");
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=0038 page=0 frames=1\n");
    EXPECT_EQ(m("load " + m.dir + "/test.z80"), "ok pc=8000\n");
    EXPECT_EQ(m("stack"), "ok\n");
#endif
}

// T-states since the load and of the last run or step, over instructions of
// known length, in uncontended memory and in contended memory while the
// screen is drawn (from T-state 14361 of a frame, delays of 6, 5, 4, 3, 2,
// 1, 0, 0 in turn for 128 T-states of every 228).
TEST(ZxrunDebug, TStatesSinceTheLoadAndTheLastStop) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m({"\tORG #8000", "\tENT START",
               "START\tDI",         // 8000 4
               "\tLD SP,#BF00",     // 8001 10
               "\tLD HL,#9000",     // 8004 10
               "\tLD A,(HL)",       // 8007 7
               "\tPUSH HL",         // 8008 11
               "\tEX (SP),HL",      // 8009 19
               "\tPOP HL",          // 800A 10
               "\tCALL SUB",        // 800B 17
               "\tHALT",            // 800E
               "SUB\tRET",          // 800F 10
               "*Z80"});
    EXPECT_EQ(m("tstates"), "ok total=0 last=0\n");
    EXPECT_EQ(m("break 8008"), "ok\n");
    EXPECT_EQ(m("run"), "ok\nstopped breakpoint pc=8008 page=0 frames=0\n");
    EXPECT_EQ(m("tstates"), "ok total=31 last=31\n");
    const struct {
        const char* command;
        const char* tstates;
    } steps[] = {
        {"step", "ok total=42 last=11\n"},  // PUSH HL
        {"step", "ok total=61 last=19\n"},  // EX (SP),HL
        {"step", "ok total=71 last=10\n"},  // POP HL
        {"over", "ok total=98 last=27\n"},  // CALL SUB and its RET
        {"regs", "ok total=98 last=27\n"},  // no stop: the counts stay
    };
    for (const auto& s : steps) {
        m(s.command);
        EXPECT_EQ(m("tstates"), s.tstates) << s.command;
    }

    // 4 + 10, 552 rounds of 26 but the last JR's 5, and the JP: the NOP at
    // #6000 starts at T-state 14371, 10 into the first contended line (a
    // delay of 4 there). LD A,(#6100) then starts at 14379 (phase 18: 4),
    // its operands are read at 14387 (26: 4) and 14394 (33: 5), and its
    // data at 14402 (41: 5).
    const std::vector<std::string> contended = {
        "\tORG #8000", "\tENT START", "START\tDI", "\tLD BC,552", "WAIT\tDEC BC", "\tLD A,B", "\tOR C",
        "\tJR NZ,WAIT", "\tJP #6000", "\tORG #6000", "\tNOP", "\tLD A,(#6100)", "\tHALT", "*Z80"};
    Machine c(contended);
    EXPECT_EQ(c("break 6000"), "ok\n");
    EXPECT_EQ(c("run"), "ok\nstopped breakpoint pc=6000 page=0 frames=0\n");
    EXPECT_EQ(c("tstates"), "ok total=14371 last=14371\n");
    EXPECT_EQ(c("step"), "ok\nstopped step pc=6001 page=0 frames=0\n");
    EXPECT_EQ(c("tstates"), "ok total=14379 last=8\n");
    EXPECT_EQ(c("step"), "ok\nstopped step pc=6004 page=0 frames=0\n");
    EXPECT_EQ(c("tstates"), "ok total=14410 last=31\n");
    // Without the contention the same code takes its nominal 4 and 13.
    Machine u(contended);
    EXPECT_EQ(u("contention off"), "ok contention off\n");
    EXPECT_EQ(u("break 6000"), "ok\n");
    u("run");
    u("step");
    EXPECT_EQ(u("tstates"), "ok total=14375 last=4\n");
    u("step");
    EXPECT_EQ(u("tstates"), "ok total=14388 last=13\n");
#endif
}

// set and poke, read back through regs and mem; what they refuse.
TEST(ZxrunDebug, EditingRegistersAndMemory) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Machine m({"\tORG #8000", "\tENT START", "START\tDI", "\tLD A,(#9000)", "\tLD HL,(#C000)", "\tHALT",
               "*Z80"});
    const struct {
        const char* command;
        const char* field;  // of regs, and its value after the command
        const char* value;
    } cases[] = {
        {"set HL 1234", "HL", "1234"},   {"set h AB", "HL", "AB34"},     {"set L 1", "HL", "AB01"},
        {"set AF' FFFF", "AF'", "FFFF"}, {"set de' 5A5A", "DE'", "5A5A"}, {"set IX 4000", "IX", "4000"},
        {"set SP BF00", "SP", "BF00"},   {"set I 3F", "I", "3F"},         {"set R 85", "R", "85"},
        {"set IM 2", "IM", "2"},         {"set IFF1 1", "IFF1", "1"},     {"set IFF2 1", "IFF2", "1"},
        {"set A 80", "AF", "8000"},      {"set F D7", "AF", "80D7"},      {"set FZ 0", "FLAGS", "S--H-PNC"},
        {"set FC 0", "FLAGS", "S--H-PN-"}, {"set FS 0", "FLAGS", "---H-PN-"}, {"set FPV 0", "FLAGS", "---H--N-"},
        {"set FN 0", "FLAGS", "---H----"}, {"set FH 0", "FLAGS", "--------"}, {"set FZ 1", "FLAGS", "-Z------"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m(c.command), "ok\n") << c.command;
        EXPECT_EQ(m.reg(c.field), c.value) << c.command;
    }
    EXPECT_EQ(m("set IM 0"), "ok\n");
    EXPECT_EQ(m("set IFF1 0"), "ok\n");
    EXPECT_EQ(m("poke 9000 5AA5"), "ok\n");
    EXPECT_EQ(m("poke C000 3412"), "ok\n");     // page 0, mapped
    EXPECT_EQ(m("poke C000 7856 1"), "ok\n");   // page 1
    EXPECT_EQ(m("mem 9000 2"), "ok page=0 5AA5\n");
    EXPECT_EQ(m("mem C000 2 1"), "ok page=0 7856\n");
    EXPECT_EQ(m("run"), "ok\nstopped halt pc=8007 page=0 frames=0\n");
    EXPECT_EQ(m.reg("AF").substr(0, 2), "5A");
    EXPECT_EQ(m.reg("HL"), "1234");
    // A new PC takes the CPU out of its HALT.
    EXPECT_EQ(m("set PC 8001"), "ok\n");
    EXPECT_EQ(m.reg("HALT"), "0");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=8004 page=0 frames=0\n");
    for (const char* line : {"set", "set HL", "set HL 10000", "set A 100", "set FZ 2", "set IM 3", "set XY 1",
                             "set HL zz", "poke 9000", "poke 9000 123", "poke 9000 GG", "poke 3FFF 00",
                             "poke FFFF 0000", "poke C000 00 8"})
        EXPECT_EQ(m(line).substr(0, 6), "error ") << line;
    EXPECT_EQ(m("mem 3FFF 1"), "ok page=0 00\n");
#endif
}

}  // namespace
