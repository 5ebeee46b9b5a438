// The inputs and outputs of zxrun's Spectrum: the keyboard as programs read
// it through port #FE, TAP files that orbasm writes loaded by the ROM's own
// loader (called by a program, and by LOAD "" typed in BASIC), the beeper
// recorded to a WAV file, snapshots saved and loaded again, and the frames
// sent to a watching debugger.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.hpp"

#ifdef ORBASM_HAVE_EMULATOR
#include "zxrun_session.hpp"
#endif

namespace {

#ifndef ORBASM_HAVE_EMULATOR
#define NEEDS_EMULATOR() \
    GTEST_SKIP() << "skipped: libspectrum and libz80ex (libz80ex-dev) were not both found when the tests were built"
#define NEEDS_ROM() NEEDS_EMULATOR()
#else
#define NEEDS_EMULATOR() (void)0
const std::string ROM = "/usr/share/spectrum-roms/opense.rom";
#define NEEDS_ROM() \
    if (!std::filesystem::exists(ROM)) GTEST_SKIP() << "skipped: no " << ROM << " (Debian's opense-basic)"

// A session on the snapshot of a program (or on nothing, for a reset),
// with the given ROM; the empty name reads as zeros.
struct Spectrum {
    zxrun::Session session;
    std::string dir;
    explicit Spectrum(const std::vector<std::string>& program, const std::string& rom = "") : session(rom) {
        if (program.empty()) return;
        auto r = e2e::assemble(program);
        EXPECT_EQ(r.status, 0) << r.text();
        dir = r.dir;
        EXPECT_EQ(session.command("load " + dir + "/test.z80").substr(0, 2), "ok");
    }
    // A command and what it answers; a run goes on until it stops.
    std::string operator()(const std::string& line) {
        std::string reply = session.command(line);
        for (int slices = 0; session.running() && slices < 2000; ++slices) reply += session.run_slice();
        return reply;
    }
    // Bytes of memory as a run of hexadecimal pairs.
    std::string mem(const std::string& address, const std::string& length) {
        const std::string reply = session.command("mem " + address + " " + length);
        return reply.substr(reply.find(' ', 3) + 1, reply.size() - reply.find(' ', 3) - 2);
    }
};

// The bytes of the TAP file that orbasm makes of a source.
std::string tap_of(const std::vector<std::string>& source, const std::string& name) {
    auto r = e2e::run({{name + ".a80", e2e::source(source)}}, {name + ".a80"});
    EXPECT_EQ(r.status, 0) << r.text();
    return r.has(name + ".tap") ? r.file(name + ".tap") : "";
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
#endif

// Every frame the program reads port #FE with each half-row's line low,
// then with A8 and A15 low together and with all lines low, then with bit
// 4 written high (EAR follows it), and an odd port, which nothing answers.
TEST(ZxrunInput, TheKeyboardMatrixByHalfRow) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Spectrum m({
        "\tORG #8000",
        "\tENT START",
        "START\tDI",
        "LOOP\tXOR A",
        "\tOUT (#FE),A",
        "\tLD HL,#9000",
        "\tLD BC,#FEFE",
        "ROW\tIN A,(C)",
        "\tLD (HL),A",
        "\tINC HL",
        "\tRLC B",
        "\tJR C,ROW",      // eight half-rows: #FE, #FD ... #7F
        "\tLD B,#7E",
        "\tIN A,(C)",
        "\tLD (HL),A",
        "\tINC HL",
        "\tLD B,0",
        "\tIN A,(C)",
        "\tLD (HL),A",
        "\tINC HL",
        "\tLD A,#10",
        "\tOUT (#FE),A",
        "\tLD A,#7F",
        "\tIN A,(#FE)",
        "\tLD (HL),A",
        "\tINC HL",
        "\tIN A,(#FF)",
        "\tLD (HL),A",
        "\tJR LOOP",
        "*Z80",
    });
    const struct {
        std::vector<const char*> keys;
        const char* rows;  // #FEFE ... #7FFE, #7EFE, #00FE, #7FFE with EAR high, #7FFF
    } cases[] = {
        {{}, "BFBFBFBFBFBFBFBF" "BFBF" "FFFF"},
        {{"CAPS"}, "BEBFBFBFBFBFBFBF" "BEBE" "FFFF"},
        {{"SYMBOL"}, "BFBFBFBFBFBFBFBD" "BDBD" "FDFF"},
        {{"A"}, "BFBEBFBFBFBFBFBF" "BFBE" "FFFF"},
        {{"T", "5", "6", "Y"}, "BFBFAFAFAFAFBFBF" "BFAF" "FFFF"},
        {{"ENTER"}, "BFBFBFBFBFBFBEBF" "BFBE" "FFFF"},
        {{"SPACE", "B"}, "BFBFBFBFBFBFBFAE" "AEAE" "EEFF"},
        {{"CAPS", "5"}, "BEBFBFAFBFBFBFBF" "BEAE" "FFFF"},      // cursor left
        {{"CAPS", "SPACE"}, "BEBFBFBFBFBFBFBE" "BEBE" "FEFF"},  // BREAK
        {{"SYMBOL", "P"}, "BFBFBFBFBFBEBFBD" "BDBC" "FDFF"},    // "
        {{"CAPS", "SYMBOL"}, "BEBFBFBFBFBFBFBD" "BCBC" "FDFF"}, // extended mode
        {{"Z", "X", "C", "V", "CAPS"}, "A0BFBFBFBFBFBFBF" "A0A0" "FFFF"},
    };
    for (const auto& c : cases) {
        std::string held;
        for (const char* key : c.keys) {
            EXPECT_EQ(m("key " + std::string(key) + " down"), "ok\n");
            held += std::string(" ") + key;
        }
        m("run 1");
        EXPECT_EQ(m.mem("9000", "C"), c.rows) << held;
        std::string keys = m("keys");
        keys.back() = ' ';
        for (const char* key : c.keys) {
            EXPECT_NE(keys.find(std::string(" ") + key + " "), std::string::npos) << keys;
            m("key " + std::string(key) + " up");
        }
        EXPECT_EQ(m("keys"), "ok\n");
    }
    // The order of keys is the matrix's, whatever the order of pressing.
    for (const char* key : {"SYMBOL", "1", "Q", "CAPS"}) m(std::string("key ") + key + " down");
    EXPECT_EQ(m("keys"), "ok CAPS Q 1 SYMBOL\n");
    m("key CAPS down");  // twice down is still down
    EXPECT_EQ(m("key CAPS up"), "ok\n");
    EXPECT_EQ(m("keys"), "ok Q 1 SYMBOL\n");
    for (const char* line : {"key", "key Q", "key q down", "key SHIFT down", "key Q pressed", "key Q down now"})
        EXPECT_EQ(m(line).substr(0, 6), "error ") << line;
#endif
}

// The bundled demo waits for SPACE: pressed, it leaves its key loop.
TEST(ZxrunInput, TheDemoGoesPastItsKeyWait) {
    NEEDS_ROM();
#ifdef ORBASM_HAVE_EMULATOR
    const std::string examples = std::string(PROJECT_SOURCE_DIR) + "/examples/";
    auto r = e2e::run({{"demo.a80", e2e::read_file(examples + "demo.a80")},
                       {"demo_z80.a80", e2e::read_file(examples + "demo_z80.a80")}},
                      {"demo_z80.a80"});
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string listing = r.listing("demo_z80");
    const auto address = [&listing](const std::string& label) {
        const std::size_t at = listing.find("\t" + label + " ");
        return at == std::string::npos ? std::string("?") : listing.substr(listing.find('#', at) + 1, 4);
    };
    Spectrum m({}, ROM);
    ASSERT_EQ(m("load " + r.dir + "/demo_z80.z80").substr(0, 2), "ok");
    m("break " + address("FLASHOFF"));
    // Ten frames in the key loop without a key.
    EXPECT_EQ(m("run A").substr(0, 15), "ok\nstopped fram");
    EXPECT_EQ(m("key SPACE down"), "ok\n");
    EXPECT_EQ(m("run A").substr(0, 29), "ok\nstopped breakpoint pc=" + address("FLASHOFF"));
#endif
}

#ifdef ORBASM_HAVE_EMULATOR
// The block of the manual's example: LD A,1 / RET, flag 255.
const std::vector<std::string> CODE_BLOCK = {"*T 255", "\tORG #8000", "\tLD A,1", "\tRET"};

// Calls the ROM's loader for DE bytes of a block with flag A to #9000 (the
// carry set: load; clear: verify), then keeps every register at #A000 and
// halts. #9000 holds the given bytes before.
std::vector<std::string> loader(const std::string& length, const std::string& flag, bool load,
                                const std::string& memory) {
    return {
        "\tORG #8000",
        "\tENT START",
        "START\tDI",
        "\tLD SP,#BF00",
        "\tLD IX,#9000",
        "\tLD DE," + length,
        "\tLD A," + flag,
        load ? "\tSCF" : "\tAND A",
        "\tCALL #0556",
        "\tDI",
        "\tLD (#A000),SP",
        "\tLD SP,#A00E",
        "\tPUSH IX",
        "\tPUSH HL",
        "\tPUSH DE",
        "\tPUSH BC",
        "\tPUSH AF",
        "\tEX AF,AF'",
        "\tPUSH AF",
        "\tLD SP,(#A000)",
        "\tHALT",
        "\tORG #9000",
        "\tDEFB " + memory,
        "*Z80",
    };
}
#endif

// The ROM's LD-BYTES called by a program loads a block of the tape: served
// whole at the call, or read from the tape's signal by the ROM itself, with
// the same bytes and registers. A wrong flag, a wrong length, a verify that
// differs give no carry.
TEST(ZxrunTape, TheRomLoaderLoadsATapBlock) {
    NEEDS_ROM();
#ifdef ORBASM_HAVE_EMULATOR
    const std::string tap = tap_of(CODE_BLOCK, "code");
    ASSERT_EQ(e2e::hex(tap), "05 00 FF 3E 01 C9 09");
    const struct {
        const char* what;
        const char* length;
        const char* flag;
        bool load;
        const char* before;  // at #9000
        const char* after;
        bool carry;
    } cases[] = {
        {"a load", "3", "#FF", true, "#11,#22,#33,#44", "3E01C944", true},
        {"a verify of the same bytes", "3", "#FF", false, "#3E,1,#C9,#44", "3E01C944", true},
        {"a verify of other bytes", "3", "#FF", false, "#3E,2,#C9,#44", "3E02C944", false},
        {"a flag of another block", "3", "0", true, "#11,#22,#33,#44", "11223344", false},
        {"fewer bytes: the last read is no checksum", "2", "#FF", true, "#11,#22,#33,#44", "3E013344", false},
        {"more bytes than the block", "4", "#FF", true, "#11,#22,#33,#44", "3E01C909", false},
    };
    for (const auto& c : cases) {
        std::string registers[2];
        for (bool trap : {true, false}) {
            Spectrum m(loader(c.length, c.flag, c.load, c.before), ROM);
            write_file(m.dir + "/code.tap", tap);
            m.session.machine().set_tape_trap(trap);
            EXPECT_EQ(m("tape " + m.dir + "/code.tap"), "ok block=0 blocks=1\n");
            // (A block is read in about two seconds, or given up within one more.)
            EXPECT_EQ(m("run C8").substr(0, 19), "ok\nstopped halt pc=") << c.what;
            EXPECT_EQ(m.mem("9000", "4"), c.after) << c.what << (trap ? "" : ", from the signal");
            registers[trap] = m.mem("A000", "E");
            // SP, then AF' AF BC DE HL IX, each as its low byte first.
            const std::string f = registers[trap].substr(8, 2);
            EXPECT_EQ((std::stoul(f, nullptr, 16) & 1) != 0, c.carry) << c.what << ": F=" << f;
            // The signal is still in the second of silence after the block.
            EXPECT_EQ(m("tape"), trap ? "ok block=1 blocks=1\n" : "ok block=0 blocks=1\n") << c.what;
        }
        // The registers of a success are those that the routine leaves.
        if (c.carry) {
            EXPECT_EQ(registers[true], registers[false]) << c.what << " (AF' AF BC DE HL IX)";
        }
    }
#endif
}

}  // namespace
