// The inputs and outputs of zxrun's Spectrum: the keyboard as programs read
// it through port #FE, TAP files that orbasm writes loaded by the ROM's own
// loader (called by a program, and by LOAD "" typed in BASIC), the beeper
// recorded to a WAV file, snapshots saved and loaded again, and the frames
// sent to a watching debugger.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zxrun_harness.hpp"

namespace {

#ifdef ORBASM_HAVE_EMULATOR
using e2e::OPENSE_ROM;
using Spectrum = e2e::Machine;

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
    Spectrum m({}, OPENSE_ROM);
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
            Spectrum m(loader(c.length, c.flag, c.load, c.before), OPENSE_ROM);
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

// LOAD "" typed into BASIC after a reset (this ROM's BASIC takes a keyword
// spelt out; SYMBOL and P is a quote) loads a header and its program from a
// tape that orbasm made: the program stands at PROG. A key is held for five
// frames and let go for eight, so that the ROM sees it once.
TEST(ZxrunTape, LoadTypedInBasicLoadsAProgram) {
    NEEDS_ROM();
#ifdef ORBASM_HAVE_EMULATOR
    // 10 REM hello
    const std::string program = tap_of({"*T 255", "\tDEFB 0,10,7,0,#EA", "\tDEFM \"hello\"", "\tDEFB 13"}, "prog");
    const std::string header =
        tap_of({"*T 0", "\tDEFB 0", "\tDEFM \"prog      \"", "\tDEFW 11,#8000,11"}, "head");  // no autostart
    Spectrum m({}, OPENSE_ROM);
    const std::string tape = e2e::run({}, {"--help"}).dir + "/game.tap";
    write_file(tape, header + program);
    EXPECT_EQ(m("reset"), "ok pc=0000\n");
    EXPECT_EQ(m("run 64").substr(0, 15), "ok\nstopped fram");  // two seconds to start BASIC
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"L"}, {"O"}, {"A"}, {"D"}, {"SYMBOL", "P"}, {"SYMBOL", "P"}}) {
        for (const std::string& key : keys) m("key " + key + " down");
        m("run 5");
        for (const std::string& key : keys) m("key " + key + " up");
        m("run 8");
    }
    EXPECT_EQ(m("tape " + tape), "ok block=0 blocks=2\n");
    m("key ENTER down");
    m("run 3");
    m("key ENTER up");
    m("run 32");
    EXPECT_EQ(m("tape"), "ok block=2 blocks=2\n");
    const std::string prog = m.mem("5C53", "2");  // PROG, low byte first
    EXPECT_EQ(m.mem(prog.substr(2, 2) + prog.substr(0, 2), "B"), "000A0700EA68656C6C6F0D");
#endif
}

// A program that flips the beeper every N T-states sounds at 3546900 / 2N
// Hz: so does its WAV file, by its crossings of the middle level. The MIC
// bit alone moves the sound pin far less than the EAR bit.
TEST(ZxrunSound, TheBeeperRecordedToAWavFile) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const struct {
        const char* bit;
        const char* count;  // of DJNZ: the loop takes 30 + 13 * count T-states
        int peak_to_peak;   // at least, and less than a tenth more
    } cases[] = {{"#10", "200", 44000}, {"#10", "53", 44000}, {"#08", "200", 4400}};
    for (const auto& c : cases) {
        Spectrum m({"\tORG #8000", "\tENT START", "START\tDI", "\tXOR A", "LOOP\tXOR " + std::string(c.bit),
                    "\tOUT (#FE),A", "\tLD B," + std::string(c.count), "WAIT\tDJNZ WAIT", "\tJP LOOP", "*Z80"});
        const std::string wav = m.dir + "/beeper.wav";
        EXPECT_EQ(m("sound " + wav), "ok\n");
        m("run 32");  // a second
        EXPECT_EQ(m("sound off"), "ok\n");
        const std::string bytes = e2e::read_file(wav);
        ASSERT_GT(bytes.size(), 44u);
        const auto u16 = [&bytes](std::size_t at) { return unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8; };
        const auto u32 = [&u16](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        EXPECT_EQ(bytes.substr(0, 4) + bytes.substr(8, 8) + bytes.substr(36, 4), "RIFFWAVEfmt data");
        EXPECT_EQ(u32(4), bytes.size() - 8);
        EXPECT_EQ(u32(40), bytes.size() - 44);
        EXPECT_EQ(u16(20), 1u);      // PCM
        EXPECT_EQ(u16(22), 1u);      // mono
        EXPECT_EQ(u32(24), 44100u);
        EXPECT_EQ(u16(34), 16u);
        std::vector<int> samples;
        for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) samples.push_back(std::int16_t(u16(at)));
        EXPECT_NEAR(samples.size(), 44100.0 * 50 * 70908 / 3546900, 2) << "a second of 50 frames";
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        EXPECT_GE(*high - *low, c.peak_to_peak) << c.bit;
        EXPECT_LT(*high - *low, c.peak_to_peak * 11 / 10) << c.bit;
        const int middle = (*high + *low) / 2;
        int crossings = 0;
        for (std::size_t i = 1; i < samples.size(); ++i) crossings += (samples[i - 1] < middle) != (samples[i] < middle);
        const double seconds = samples.size() / 44100.0;
        const double expected = 3546900.0 / (2 * (30 + 13 * std::stoi(c.count)));
        EXPECT_NEAR(crossings / 2 / seconds, expected, expected / 100) << c.bit << " " << c.count;
    }
    Spectrum m({"\tORG #8000", "\tENT START", "START\tJR START", "*Z80"});
    for (const char* line : {"sound", "sound /nonexistent/dir/beeper.wav"}) EXPECT_EQ(m(line).substr(0, 6), "error ") << line;
    EXPECT_EQ(m("sound off"), "ok\n");  // nothing to stop
#endif
}

// A machine saved in the middle of a program and loaded by a new session
// has the same registers, memory and paging, and goes on the same way; the
// file is a version 3 .z80 snapshot of a 128K machine.
TEST(ZxrunSnapshot, SavedAndLoadedAgain) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::vector<std::string> program = {
        "\tORG #8000",
        "\tENT START",
        "START\tDI",
        "\tLD SP,#BF00",
        "\tLD BC,#7FFD",
        "\tLD A,#13",
        "\tOUT (C),A",       // page 3 at #C000
        "\tLD A,#C3",
        "\tLD (#C000),A",
        "\tLD A,#1C",
        "\tOUT (#FE),A",     // border 4, EAR and MIC high
        "\tLD IX,#1234",
        "\tEXX",
        "\tLD HL,#5678",
        "\tEXX",
        "\tIM 2",
        "\tLD A,#9A",
        "\tLD I,A",
        "LOOP\tINC DE",
        "\tLD A,D",
        "\tCP #30",
        "\tJR NZ,LOOP",
        "\tHALT",
        "*Z80",
    };
    Spectrum m(program);
    m("run 2");
    const std::string file = m.dir + "/saved.z80";
    EXPECT_EQ(m("save " + file), "ok\n");
    const std::string bytes = e2e::read_file(file);
    ASSERT_GT(bytes.size(), 34u);
    EXPECT_EQ(bytes.substr(6, 2), std::string(2, '\0'));  // PC in the extra header
    EXPECT_EQ(std::uint8_t(bytes[30]) | std::uint8_t(bytes[31]) << 8, 54);  // version 3

    Spectrum again({});
    ASSERT_EQ(again("load " + file).substr(0, 6), "ok pc=");
    const auto without_frames = [](std::string regs) { return regs.erase(regs.find(" FRAMES=")); };
    EXPECT_EQ(without_frames(again("regs")), without_frames(m("regs")));
    EXPECT_NE(m("regs").find(" 7FFD=13 BORDER=4 "), std::string::npos);
    for (unsigned page = 0; page < 8; ++page)
        EXPECT_TRUE(again.session.machine().page(page) == m.session.machine().page(page)) << "page " << page;
    const auto stop = [](const std::string& reply) { return reply.substr(0, reply.find(" frames=")); };
    EXPECT_EQ(stop(again("run")), stop(m("run")));
    EXPECT_EQ(without_frames(again("regs")), without_frames(m("regs")));
    EXPECT_EQ(m("save /nonexistent/dir/saved.z80").substr(0, 6), "error ");
#endif
}

#ifdef ORBASM_HAVE_EMULATOR
// The screen and the border in a frame line.
struct Frame {
    std::string frames, border;
    std::vector<std::uint8_t> screen;
};
std::vector<std::uint8_t> from_base64(const std::string& text) {
    static const std::string DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        bits = bits << 6 | static_cast<std::uint32_t>(DIGITS.find(c));
        if ((count += 6) >= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> (count -= 8)));
    }
    return bytes;
}
Frame parse_frame(const std::string& line) {
    Frame f;
    std::istringstream in(line);
    std::string word, text;
    in >> word >> f.frames >> f.border >> text;
    EXPECT_EQ(word, "frame");
    f.screen = from_base64(text);
    return f;
}
#endif

// Someone watching gets the screen at once, at every stop, and while the
// machine runs at most 50 times a second; without a watcher no frame line
// is sent.
TEST(ZxrunWatch, FramesForAWatcher) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    const std::vector<std::string> program = {
        "\tORG #8000", "\tENT START", "START\tDI", "\tLD A,3", "\tOUT (#FE),A", "\tLD HL,#4000",
        "LOOP\tINC (HL)", "\tJR LOOP", "*Z80"};
    Spectrum m(program);
    std::string reply = m("watch on");
    ASSERT_EQ(reply.substr(0, 11), "ok\nframe 0 ");
    Frame f = parse_frame(reply.substr(3));
    EXPECT_EQ(f.screen.size(), 6912u);
    reply = m("run 2");
    ASSERT_EQ(reply.substr(0, 48), "ok\nstopped frames pc=8008 page=0 frames=2\nframe ");
    f = parse_frame(reply.substr(reply.find("frame ")));
    EXPECT_EQ(f.frames, "2");
    EXPECT_EQ(f.border, "3");
    std::string screen = e2e::hex(std::string(f.screen.begin(), f.screen.end()));
    screen.erase(std::remove(screen.begin(), screen.end(), ' '), screen.end());
    EXPECT_EQ(screen, m.mem("4000", "1000") + m.mem("5000", "B00"));
    EXPECT_NE(screen.substr(0, 2), "00");  // the program has counted there
    EXPECT_EQ(m("watch off"), "ok\n");
    EXPECT_EQ(m("step"), "ok\nstopped step pc=8009 page=0 frames=2\n");
    for (const char* line : {"watch", "watch maybe", "watch on off"}) EXPECT_EQ(m(line).substr(0, 6), "error ") << line;

    // The program: frames while it runs, no more than 50 a second.
    test_support::ProgramOptions options;
    options.directory = m.dir;
    const std::string script = "watch on\nrun 1F4\nregs\n";
    options.input = &script;
    const auto began = std::chrono::steady_clock::now();
    auto run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "test.z80"}, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = run.out.find("\nframe ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_GE(lines, 2u) << "the one at once and the one of the stop";
    EXPECT_LE(lines, 2 + 50 * seconds + 1) << seconds << " s";
    EXPECT_NE(run.out.find("stopped frames pc=8008 page=0 frames=500\nframe 500 3 "), std::string::npos);
    const std::string unwatched = "run 1F4\nregs\n";
    options.input = &unwatched;
    run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "test.z80"}, options);
    EXPECT_EQ(run.out.find("\nframe "), std::string::npos);
    EXPECT_NE(run.out.find("stopped frames pc=8008 page=0 frames=500\nok AF="), std::string::npos);
#endif
}

// Bad tapes are refused and leave the tape as it was; a tape without
// blocks is at its end at once.
TEST(ZxrunTape, RefusesWhatIsNoTape) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Spectrum m({"\tORG #8000", "\tENT START", "START\tJR START", "*Z80"});
    EXPECT_EQ(m("tape"), "ok none\n");
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {{"odd.tap", std::string("\x05", 1)}, {"short.tap", std::string("\x05\x00\xFF\x3E\x01", 5)}};
    for (const auto& f : files) {
        write_file(m.dir + "/" + f.name, f.bytes);
        EXPECT_EQ(m("tape " + m.dir + "/" + f.name).substr(0, 20), "error not a TAP file") << f.name;
    }
    EXPECT_EQ(m("tape /nonexistent.tap").substr(0, 6), "error ");
    EXPECT_EQ(m("tape"), "ok none\n");
    write_file(m.dir + "/empty.tap", "");
    EXPECT_EQ(m("tape " + m.dir + "/empty.tap"), "ok block=0 blocks=0\n");
    m("run 2");
    EXPECT_EQ(m("tape eject"), "ok\n");
    EXPECT_EQ(m("tape"), "ok none\n");
#endif
}

}  // namespace

// A listener gets the beeper frame by frame: the samples of the WAV
// recording, one byte each (the high byte, offset to 128), none lost or
// repeated; the program sends one audio line after every frame of a run.
TEST(ZxrunSound, TheBeeperForAListener) {
    NEEDS_EMULATOR();
#ifdef ORBASM_HAVE_EMULATOR
    Spectrum m({"\tORG #8000", "\tENT START", "START\tDI", "\tXOR A", "LOOP\tXOR #10", "\tOUT (#FE),A",
                "\tLD B,100", "WAIT\tDJNZ WAIT", "\tJP LOOP", "*Z80"});
    const std::string wav = m.dir + "/beeper.wav";
    EXPECT_EQ(m("sound " + wav), "ok\n");
    EXPECT_EQ(m("listen on"), "ok\n");
    std::vector<std::uint8_t> heard;
    m.session.command("run A");
    for (int slices = 0; m.session.running() && slices < 100; ++slices) {
        m.session.run_slice();
        const std::string line = m.session.audio_line();
        ASSERT_EQ(line.substr(0, 6), "audio ");
        const std::vector<std::uint8_t> frame = from_base64(line.substr(6, line.size() - 7));
        EXPECT_NEAR(frame.size(), 44100.0 * 70908 / 3546900, 1);
        heard.insert(heard.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(m("sound off"), "ok\n");
    const std::string bytes = e2e::read_file(wav);
    std::vector<std::uint8_t> recorded;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        recorded.push_back(static_cast<std::uint8_t>((std::int16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8) >> 8) + 128));
    EXPECT_EQ(heard, recorded);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()) - *std::min_element(heard.begin(), heard.end()), 160);
    EXPECT_EQ(m("listen off"), "ok\n");
    EXPECT_EQ(m.session.listening(), false);
    for (const char* line : {"listen", "listen loud"}) EXPECT_EQ(m(line).substr(0, 6), "error ") << line;

    test_support::ProgramOptions options;
    options.directory = m.dir;
    const std::string script = "listen on\nrun 5\nregs\n";
    options.input = &script;
    auto run = test_support::run_program(ZXRUN_PATH, {"--rom", "", "test.z80"}, options);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = run.out.find("\naudio ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 5u) << run.out.substr(0, 200);
#endif
}
