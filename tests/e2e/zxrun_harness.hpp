// The scaffolding of the tests that drive zxrun's session in process: the
// skip of a build without the emulator, a session on a program that orbasm
// assembles, and readers of the fields of its replies.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.hpp"

// Ends the test as skipped where the emulator was not built (and, for
// NEEDS_ROM, where Debian's opense-basic ROM is not installed). The body that
// follows stands in #ifdef ORBASM_HAVE_EMULATOR, since the session's types
// exist only there.
#ifndef ORBASM_HAVE_EMULATOR
#define NEEDS_EMULATOR() \
    GTEST_SKIP() << "skipped: libspectrum and libz80ex (libz80ex-dev) were not both found when the tests were built"
#define NEEDS_ROM() NEEDS_EMULATOR()
#else
#define NEEDS_EMULATOR() (void)0
#define NEEDS_ROM()                                \
    if (!std::filesystem::exists(e2e::OPENSE_ROM)) \
    GTEST_SKIP() << "skipped: no " << e2e::OPENSE_ROM << " (Debian's opense-basic)"

#include "zxrun_session.hpp"

namespace e2e {

// The ROM with BASIC that the tests of loading and of the demo run on.
inline const std::string OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

// The value of NAME in a reply of fields "NAME=VALUE" separated by blanks,
// up to the next blank or the line's end; "?" when the reply has none.
std::string reply_field(const std::string& reply, const std::string& name);

// A ROM given as its bytes from address 0 (the rest zeros); none when empty.
struct RomBytes {
    std::string bytes;
};

// A session on the snapshot of a program assembled as test.a80 (or on
// nothing, for an empty program), with the given ROM: a file's name, or ""
// for one that reads as zeros.
struct Machine {
    RunResult built;
    std::string dir;       // the program's directory ("" without a program)
    std::string snapshot;  // its test.z80
    zxrun::Session session;

    explicit Machine(const std::vector<std::string>& program, const std::string& rom = "");
    // With the ROM's bytes written to rom.bin beside the program.
    Machine(const std::vector<std::string>& program, const RomBytes& rom);

    // A command and what it answers; a run goes on until it stops.
    std::string operator()(const std::string& line);
    // Loads a snapshot, which must be taken.
    void load(const std::string& path);
    // Turns the history on, which must be taken.
    void history_on();
    // The value of one register (or HALT, 7FFD, BORDER, FRAMES, T) in the reply of "regs".
    std::string reg(const std::string& name);
    // Bytes of memory as a run of hexadecimal pairs.
    std::string mem(const std::string& address, const std::string& length);
};

}  // namespace e2e

#endif
