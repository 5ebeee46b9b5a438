// The timing of zxrun's Spectrum 128 against the real thing: small programs
// count the iterations of a loop between two frame interrupts, in
// uncontended and contended memory and with port accesses, and write the
// count into the screen. Each count must be the one that Fuse gives, with
// the contention on, and the one of an uncontended machine with it off; where
// Fuse (fuse-emulator-sdl and fmfconv of fuse-emulator-utils) is installed,
// each program also runs on Fuse and the paper of its last frame must equal
// zxrun's screen; so must Fuse's last frame of a program that zxrun saved in
// the middle of its run. Without Fuse those tests are skipped, unless
// ORBASM_REQUIRE_FUSE is set (as CI sets it): then they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.hpp"

#ifdef ORBASM_HAVE_EMULATOR
#include "zx128_machine.hpp"
#include "zxrun_session.hpp"
#endif

namespace {

#ifdef ORBASM_HAVE_EMULATOR

const std::string ROM = "/usr/share/spectrum-roms/opense.rom";

// A loop at `origin` (with `page` mapped at 0xC000): INC IY, the body, JP
// back. `contended` is the count of iterations that Fuse 1.6 gives between
// two interrupts; `uncontended` the count with no contention at all.
struct TimingCase {
    const char* name;
    const char* origin;
    unsigned page;
    std::vector<std::string> body;
    unsigned contended, uncontended;
};

const std::vector<TimingCase> CASES = {
    // Where the code runs.
    {"code at 8000", "#8100", 0, {}, 3539, 3539},
    {"code at 6000", "#6000", 0, {}, 2925, 3539},
    {"code at C000 in page 1", "#C000", 1, {}, 2925, 3539},
    {"code at C000 in page 0", "#C000", 0, {}, 3539, 3539},
    // Ports: the ULA's (A0 low) and others, by their high byte.
    {"OUT (FE) from 8000", "#8100", 0, {"OUT (#FE),A"}, 2263, 2283},
    {"OUT (FE) from 6000", "#6000", 0, {"OUT (#FE),A"}, 1870, 2283},
    {"OUT to 7FFE", "#8100", 0, {"OUT (C),A"}, 2188, 2212},
    {"OUT to 7FFF", "#8100", 0, {"LD BC,#7FFF", "OUT (C),A"}, 1603, 1685},
    {"OUT to C0FF with page 1", "#8100", 1, {"LD BC,#C0FF", "OUT (C),A"}, 1603, 1685},
    {"OUT to C0FF with page 0", "#8100", 0, {"LD BC,#C0FF", "OUT (C),A"}, 1685, 1685},
    {"IN from 7FFE at 6000", "#6000", 0, {"IN A,(C)"}, 1805, 2212},
    {"IN from C0FE", "#8100", 0, {"LD BC,#C0FE", "IN A,(C)"}, 1603, 1685},
    // Instructions with internal cycles and data in contended memory.
    {"internal cycles at 6000", "#6000", 0,
     {"LD A,(DE)", "INC (IX+0)", "DJNZ $+2", "PUSH BC", "POP BC", "EX (SP),HL", "EX (SP),HL", "BIT 0,(IX+1)",
      "SET 1,(IX+2)", "LD (IX+3),5", "INC DE", "DEC DE", "LD A,I", "INC (HL)", "RLC (IX+4)", "ADD HL,DE", "LD SP,HL",
      "LD SP,#BE00", "ADC HL,DE", "JR NZ,$+2", "JR Z,$+2"},
     194, 236},
    {"block instructions at 6000", "#6000", 0,
     {"LD HL,#4800", "LD DE,#7000", "LD BC,4", "LDIR", "LD HL,#7100", "LD BC,3", "LD A,1", "CPIR", "LD HL,#7200",
      "LD BC,#02FE", "OTIR", "LD BC,#02FE", "INIR", "RLD", "LDD", "CPD"},
     153, 193},
    {"block instructions at 8000", "#8100", 0,
     {"LD HL,#4800", "LD DE,#7000", "LD BC,4", "LDIR", "LD HL,#7100", "LD BC,3", "LD A,1", "CPIR", "LD HL,#7200",
      "LD BC,#02FE", "OTIR", "LD BC,#02FE", "INIR", "RLD", "LDD", "CPD"},
     170, 193},
    // I at 0x7F: the internal cycles after an opcode fetch put IR on the bus (an
    // interrupt then reads its vector at 0x7FFF and 0x8000, which lead to the handler).
    {"IR in contended memory", "#8100", 0,
     {"LD A,#7F", "LD I,A", "INC BC", "DEC BC", "PUSH AF", "POP AF", "LD SP,HL", "LD SP,#BE00", "LD A,#BE", "LD I,A",
      "JP LOOP", "@\tORG #7FFF", "DEFB #00", "@\tORG #F300", "JP ISR"},
     652, 701},
    {"NOP and DJNZ at 6000", "#6000", 0, {"LD B,3", "@INNER\tNOP", "DJNZ INNER"}, 786, 970},
    {"calls and returns at 6000", "#6000", 0,
     {"CALL SUB", "CALL NZ,SUB", "CALL Z,SUB", "PUSH AF", "POP AF", "JP LOOP", "@SUB\tRET"}, 565, 674},
    {"a stack at 7F00", "#8100", 0,
     {"LD SP,#7F00", "CALL SUB", "PUSH AF", "POP AF", "EX (SP),HL", "JP LOOP", "@SUB\tXOR A", "RET NZ", "INC A",
      "RET NZ"},
     570, 638},
};

// The program: it syncs with a HALT, counts from the first interrupt (IM 2,
// its handler in uncontended memory) to the next, writes the count at 0x4000
// (white paper along the top line, so that it shows) and halts. Body lines
// that begin with '@' are written without the indent: they carry a label.
std::vector<std::string> timing_program(const TimingCase& c) {
    std::vector<std::string> lines = {
        "*Z80",          "\tORG #8000",      "\tENT START",     "START\tDI",     "\tLD SP,#BE00",
        "\tLD BC,#7FFD", "\tLD A,#10+" + std::to_string(c.page), "\tOUT (C),A", "\tLD A,#BE",
        "\tLD I,A",      "\tIM 2",           "\tLD HL,#5800",   "\tLD DE,#5801", "\tLD BC,31",
        "\tLD (HL),#38", "\tLDIR",           "\tXOR A",         "\tLD (STAGE),A", "\tEI",
        "\tHALT",        "ISR\tPOP DE",      "\tLD A,(STAGE)",  "\tOR A",        "\tJR NZ,DONE",
        "\tINC A",       "\tLD (STAGE),A",   "\tLD IY,0",       "\tLD BC,#7FFE", "\tLD DE,#4800",
        "\tLD IX,#7000", "\tXOR A",          "\tEI",            "\tJP LOOP",     "DONE\tLD (#4000),IY",
        "\tDI",          "\tHALT",           "STAGE\tDEFB 0",
    };
    if (c.page != 0) lines.push_back("*P" + std::to_string(c.page));
    lines.push_back(std::string("\tORG ") + c.origin);
    lines.push_back("LOOP\tINC IY");
    for (const std::string& line : c.body) lines.push_back(line[0] == '@' ? line.substr(1) : "\t" + line);
    lines.push_back("\tJP LOOP");
    if (c.page != 0) lines.push_back("*P2");
    lines.push_back("\tORG #BEFF");
    lines.push_back("\tDEFW ISR");
    return lines;
}

// Runs the snapshot on zxrun's machine until it halts; returns its screen.
std::string zxrun_screen(const std::string& snapshot, bool contended) {
    spectrum::Spectrum128 machine;
    machine.set_contended(contended);
    std::string error;
    if (std::filesystem::exists(ROM)) {
        EXPECT_TRUE(machine.load_rom(ROM, error)) << error;
    }
    EXPECT_TRUE(machine.load_snapshot(snapshot, error)) << error;
    EXPECT_TRUE(machine.run(10)) << "no HALT: PC " << std::hex << machine.pc();
    return std::string(machine.shown_screen().begin(), machine.shown_screen().begin() + spectrum::SCREEN_SIZE);
}

unsigned count_on(const std::string& screen) {
    return static_cast<unsigned char>(screen[0]) | static_cast<unsigned char>(screen[1]) << 8;
}

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The screen of the last frame that Fuse shows, a few frames after the
// program of the snapshot `dir`/`snapshot` has halted: Fuse records a movie,
// which fmfconv turns into one SCR (the 6912 bytes of pixels and attributes)
// a frame; empty on a failure.
std::string fuse_screen(const std::string& dir, const std::string& snapshot, std::string& log) {
    const std::string command =
        "cd '" + dir + "' && HOME='" + dir + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 fuse-sdl"
        " --machine 128 --rom-128-0 " + ROM + " --rom-128-1 " + ROM +
        " --no-sound --no-autosave-settings --snapshot '" + snapshot + "' --movie-start run.fmf --movie-compr None"
        " --debugger-command 'breakpoint time 100 if spectrum:frames > 8\ncommands 1\nexit\nend'"
        " >fuse.log 2>&1 && fmfconv -y -S run.fmf frame.scr >>fuse.log 2>&1";
    const int status = std::system(command.c_str());
    log = e2e::read_file(dir + "/fuse.log");
    if (status != 0) return "";
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".scr") frames.push_back(entry.path().string());
    if (frames.empty()) return "";
    std::sort(frames.begin(), frames.end());
    return e2e::read_file(frames.back());
}

bool have_fuse() { return on_path("fuse-sdl") && on_path("fmfconv") && std::filesystem::exists(ROM); }

// Ends a test that needs Fuse as skipped where Fuse is missing, or as failed
// where ORBASM_REQUIRE_FUSE is set.
#define SKIP_WITHOUT_FUSE()                                                                                        \
    if (!have_fuse()) {                                                                                            \
        const char* message = "skipped: Fuse is not installed (Debian: fuse-emulator-sdl, fuse-emulator-utils, "   \
                              "opense-basic)";                                                                     \
        if (std::getenv("ORBASM_REQUIRE_FUSE")) FAIL() << message << ", and ORBASM_REQUIRE_FUSE is set";          \
        GTEST_SKIP() << message;                                                                                   \
    }
#endif

TEST(Timing, CountsBetweenInterruptsAreThoseOfFuse) {
#ifndef ORBASM_HAVE_EMULATOR
    GTEST_SKIP() << "skipped: libspectrum and libz80ex (libz80ex-dev) were not both found when the tests were built";
#else
    for (const TimingCase& c : CASES) {
        auto r = e2e::assemble(timing_program(c));
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.text();
        EXPECT_EQ(count_on(zxrun_screen(r.dir + "/test.z80", true)), c.contended) << c.name;
        EXPECT_EQ(count_on(zxrun_screen(r.dir + "/test.z80", false)), c.uncontended) << c.name << ", uncontended";
    }
#endif
}

TEST(Timing, FuseShowsTheSameScreens) {
#ifndef ORBASM_HAVE_EMULATOR
    GTEST_SKIP() << "skipped: libspectrum and libz80ex (libz80ex-dev) were not both found when the tests were built";
#else
    SKIP_WITHOUT_FUSE();
    for (const TimingCase& c : CASES) {
        auto r = e2e::assemble(timing_program(c));
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.text();
        std::string log;
        const std::string fuse = fuse_screen(r.dir, "test.z80", log);
        ASSERT_EQ(fuse.size(), spectrum::SCREEN_SIZE) << c.name << ": Fuse gave no frame\n" << log;
        EXPECT_EQ(count_on(fuse), c.contended) << c.name << ": Fuse's count";
        EXPECT_TRUE(fuse == zxrun_screen(r.dir + "/test.z80", true)) << c.name << ": the screens differ";
    }
#endif
}

// A program saved by zxrun in the middle of its run goes on the same way in
// Fuse and in a fresh zxrun as in the session that saved it. It draws into
// the screen from a loop counter and a frame counter (an IM 2 handler counts
// the frames), its loop in page 3 at #C000 (contended, so the paging and the
// T-state of the frame both count), and ends in DI and HALT a few frames
// after the save; the three screens must be the same.
TEST(Timing, FuseGoesOnFromASnapshotThatZxrunSaved) {
#ifndef ORBASM_HAVE_EMULATOR
    GTEST_SKIP() << "skipped: libspectrum and libz80ex (libz80ex-dev) were not both found when the tests were built";
#else
    SKIP_WITHOUT_FUSE();
    auto r = e2e::assemble({
        "*Z80",          "\tORG #8000",   "\tENT START",   "START\tDI",     "\tLD SP,#BE00",  "\tLD BC,#7FFD",
        "\tLD A,#13",    "\tOUT (C),A",   "\tLD A,#BE",    "\tLD I,A",      "\tIM 2",         "\tLD A,5",
        "\tOUT (#FE),A", "\tLD HL,#5800", "\tLD DE,#5801", "\tLD BC,767",   "\tLD (HL),#0F",  "\tLDIR",
        "\tLD HL,#4000", "\tLD DE,0",     "\tEI",          "\tJP DRAW",     "ISR\tPUSH AF",   "\tLD A,(TICKS)",
        "\tINC A",       "\tLD (TICKS),A", "\tCP 7",       "\tJR Z,STOP",   "\tPOP AF",       "\tEI",
        "\tRETI",        "STOP\tDI",      "\tHALT",        "TICKS\tDEFB 0", "*P3",            "\tORG #C000",
        "DRAW\tINC DE",  "\tLD A,(TICKS)", "\tADD A,E",    "\tXOR D",       "\tLD (HL),A",    "\tINC HL",
        "\tLD A,H",      "\tCP #58",      "\tJR NZ,DRAW",  "\tLD H,#40",    "\tJR DRAW",      "*P2",
        "\tORG #BEFF",   "\tDEFW ISR",
    });
    ASSERT_EQ(r.status, 0) << r.text();
    zxrun::Session session(ROM);
    const auto command = [&session](const std::string& line) {
        std::string reply = session.command(line);
        for (int slices = 0; session.running() && slices < 100; ++slices) reply += session.run_slice();
        return reply;
    };
    ASSERT_EQ(command("load " + r.dir + "/test.z80").substr(0, 6), "ok pc=");
    command("run 3");
    for (int n = 0; n < 700; ++n) command("step");  // into the middle of a frame, in the loop
    const spectrum::Spectrum128& machine = session.machine();
    ASSERT_EQ(machine.page_at(machine.pc()), 3) << "PC " << std::hex << machine.pc();
    ASSERT_GT(machine.frame_tstate(), 1000u);
    ASSERT_EQ(command("save " + r.dir + "/saved.z80"), "ok\n");
    const std::string saved_at = command("regs");

    command("run");
    ASSERT_TRUE(machine.stuck()) << "no DI and HALT: PC " << std::hex << machine.pc();
    const std::string unsaved(machine.shown_screen().begin(), machine.shown_screen().begin() + spectrum::SCREEN_SIZE);
    EXPECT_EQ(machine.border(), 5);
    EXPECT_TRUE(zxrun_screen(r.dir + "/saved.z80", true) == unsaved) << "a fresh zxrun, from " << saved_at;
    std::string log;
    const std::string fuse = fuse_screen(r.dir, "saved.z80", log);
    ASSERT_EQ(fuse.size(), spectrum::SCREEN_SIZE) << "Fuse gave no frame\n" << log;
    EXPECT_TRUE(fuse == unsaved) << "Fuse, from " << saved_at;
#endif
}

}  // namespace
