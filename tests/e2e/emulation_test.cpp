// The snapshot in real tools: Fuse's libspectrum reads it back, and the z80ex
// emulator runs it on a Spectrum 128 with the paging of port 0x7FFD. Also the
// PNG encoder of the screen renderer. Where a library was not found at build
// time, its tests say that they were skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.hpp"
#include "png_writer.hpp"

#ifdef ORBASM_HAVE_LIBSPECTRUM
extern "C" {
#include <libspectrum.h>
}
#endif
#ifdef ORBASM_HAVE_EMULATOR
#include "zx128_machine.hpp"
#endif

namespace {

// Draws on the screen, pages bank 3 in to read and write it, pages bank 0
// back and halts. Bank 3 and bank 0 each hold a byte assembled for them.
const std::vector<std::string> PAGING_PROGRAM = {
    "\tORG #8000",
    "\tENT START",
    "START\tDI",
    "\tLD SP,#BFF0",
    "\tLD A,#AA",
    "\tLD (#4000),A",         // pixels
    "\tLD A,#47",
    "\tLD (#5800),A",         // attribute
    "\tLD BC,#7FFD",
    "\tLD A,#13",             // ROM 1, bank 3 at #C000
    "\tOUT (C),A",
    "\tLD A,(#C001)",
    "\tLD (#4001),A",         // #77 from bank 3
    "\tLD A,#5A",
    "\tLD (#C000),A",         // into bank 3
    "\tLD A,#10",
    "\tOUT (C),A",            // bank 0 again
    "\tLD A,(#C000)",
    "\tLD (#4002),A",         // #66 from bank 0
    "\tLD A,2",
    "\tOUT (#FE),A",          // red border
    "\tHALT",
    "*P3",
    "\tORG #C000",
    "\tDEFB 0,#77",
    "*P0",
    "\tORG #C000",
    "\tDEFB #66",
    "*Z80",
};

TEST(Emulation, LibspectrumReadsTheSnapshot) {
#ifndef ORBASM_HAVE_LIBSPECTRUM
    GTEST_SKIP() << "skipped: libspectrum (libspectrum-dev) was not found when the tests were built";
#else
    auto r = e2e::assemble(PAGING_PROGRAM);
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string& file = r.file("test.z80");
    ASSERT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE);
    libspectrum_snap* snap = libspectrum_snap_alloc();
    ASSERT_EQ(libspectrum_snap_read(snap, reinterpret_cast<const libspectrum_byte*>(file.data()), file.size(),
                                    LIBSPECTRUM_ID_UNKNOWN, "test.z80"),
              LIBSPECTRUM_ERROR_NONE);
    EXPECT_EQ(libspectrum_snap_machine(snap), LIBSPECTRUM_MACHINE_128);
    EXPECT_EQ(libspectrum_snap_pc(snap), 0x8000);
    EXPECT_EQ(libspectrum_snap_out_128_memoryport(snap), 0x10);
    EXPECT_EQ(libspectrum_snap_im(snap), 1);
    EXPECT_EQ(libspectrum_snap_iff1(snap), 0);
    const libspectrum_byte* bank2 = libspectrum_snap_pages(snap, 2);
    const libspectrum_byte* bank3 = libspectrum_snap_pages(snap, 3);
    const libspectrum_byte* bank0 = libspectrum_snap_pages(snap, 0);
    ASSERT_TRUE(bank2 && bank3 && bank0);
    EXPECT_EQ(bank2[0], 0xF3);  // DI at #8000
    EXPECT_EQ(bank3[1], 0x77);
    EXPECT_EQ(bank0[0], 0x66);
    libspectrum_snap_free(snap);
#endif
}

TEST(Emulation, TheSnapshotRunsOnASpectrum128) {
#ifndef ORBASM_HAVE_EMULATOR
    GTEST_SKIP() << "skipped: libspectrum and libz80ex (libz80ex-dev) were not both found when the tests were built";
#else
    auto r = e2e::assemble(PAGING_PROGRAM);
    ASSERT_EQ(r.status, 0) << r.text();
    spectrum::Spectrum128 machine;
    std::string error;
    ASSERT_TRUE(machine.load_snapshot(r.dir + "/test.z80", error)) << error;
    EXPECT_EQ(machine.pc(), 0x8000);
    ASSERT_TRUE(machine.run(10)) << "no HALT; PC " << machine.pc();
    EXPECT_EQ(machine.read(0x4000), 0xAA);
    EXPECT_EQ(machine.read(0x5800), 0x47);
    EXPECT_EQ(machine.read(0x4001), 0x77);  // read from bank 3
    EXPECT_EQ(machine.read(0x4002), 0x66);  // read from bank 0
    EXPECT_EQ(machine.page(3)[0], 0x5A);    // written into bank 3
    EXPECT_EQ(machine.page(0)[0], 0x66);
    EXPECT_EQ(machine.border(), 2);
#endif
}

using e2e::read_file;

// The example snapshot draws the screen that the README shows: the picture
// in examples/ is what screen_png makes of it today.
TEST(Emulation, TheExampleSnapshotDrawsTheReadmeScreen) {
#ifndef ORBASM_HAVE_EMULATOR
    GTEST_SKIP() << "skipped: libspectrum and libz80ex (libz80ex-dev) were not both found when the tests were built";
#else
    const std::string rom = "/usr/share/spectrum-roms/opense.rom";
    if (!std::filesystem::exists(rom)) GTEST_SKIP() << "skipped: no " << rom << " (Debian's opense-basic)";
    const std::string examples = std::string(PROJECT_SOURCE_DIR) + "/examples/";
    // Assembled in its folder, as the README shows.
    auto r = e2e::run({{"demo.a80", read_file(examples + "demo.a80")}, {"demo_z80.a80", read_file(examples + "demo_z80.a80")}},
                      {"demo_z80.a80"});
    ASSERT_EQ(r.status, 0) << r.text();
    EXPECT_FALSE(r.has("demo_z80.bin"));
    const std::string png = r.dir + "/screen.png";
    const std::string command = std::string("'") + SCREEN_PNG_PATH + "' '" + r.dir + "/demo_z80.z80' '" + png +
                                "' --rom " + rom + " --frames 50 --scale 2";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(read_file(png) == read_file(examples + "demo_z80.png")) << "the README's picture is out of date";
#endif
}

// The VS Code extension's icon is what its script makes of icon.a80 today:
// a 128 by 128 corner of the screen, cut out by screen_png.
TEST(Emulation, TheEditorIconIsMadeFromItsSource) {
#ifndef ORBASM_HAVE_EMULATOR
    GTEST_SKIP() << "skipped: libspectrum and libz80ex (libz80ex-dev) were not both found when the tests were built";
#else
    const std::string rom = "/usr/share/spectrum-roms/opense.rom";
    if (!std::filesystem::exists(rom)) GTEST_SKIP() << "skipped: no " << rom << " (Debian's opense-basic)";
    const std::string icon = std::string(PROJECT_SOURCE_DIR) + "/editors/vscode/";
    const std::string dir = std::string(E2E_WORK_DIR) + "/Emulation.TheEditorIconIsMadeFromItsSource";
    std::filesystem::create_directories(dir);
    const std::string png = dir + "/icon.png";
    const std::string command = "sh '" + icon + "icon/make.sh' '" + ORBASM_PATH + "' '" + SCREEN_PNG_PATH + "' '" + png +
                                "' " + rom;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string made = read_file(png);
    ASSERT_GT(made.size(), 24u);
    // The width and height of the IHDR chunk.
    EXPECT_EQ(e2e::hex(made.substr(16, 8)), "00 00 00 80 00 00 00 80");
    EXPECT_TRUE(made == read_file(icon + "icon.png")) << "editors/vscode/icon.png is out of date: run its icon/make.sh";
#endif
}

TEST(ScreenPng, ChecksumsAndStoredBlocks) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(png::crc32(bytes, check.size()), 0xCBF43926u);
    const std::string wiki = "Wikipedia";
    EXPECT_EQ(png::adler32(reinterpret_cast<const std::uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);

    // An image larger than one stored block: the blocks put together give the
    // filtered rows back, and every chunk's CRC holds.
    const unsigned w = 600, h = 300;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 13 % 16);
    const auto file = png::encode_indexed(w, h, {{0, 0, 0}, {255, 255, 255}}, pixels);
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 4), "PNG");
    std::vector<std::uint8_t> idat;
    std::size_t at = 8;
    std::vector<std::string> types;
    while (at + 12 <= file.size()) {
        const std::uint32_t n = std::uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        ASSERT_LE(at + 12 + n, file.size());
        types.emplace_back(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 8));
        const std::uint32_t crc = std::uint32_t(file[at + 8 + n]) << 24 | file[at + 9 + n] << 16 |
                                  file[at + 10 + n] << 8 | file[at + 11 + n];
        EXPECT_EQ(png::crc32(&file[at + 4], 4 + n), crc) << types.back();
        if (types.back() == "IDAT") idat.assign(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + n));
        at += 12 + n;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    std::vector<std::uint8_t> raw;
    std::size_t p = 2;
    bool last = false;
    while (!last && p + 5 <= idat.size()) {
        last = idat[p] & 1;
        const unsigned len = idat[p + 1] | idat[p + 2] << 8;
        EXPECT_EQ(len ^ 0xFFFF, unsigned(idat[p + 3] | idat[p + 4] << 8));
        raw.insert(raw.end(), idat.begin() + static_cast<long>(p + 5), idat.begin() + static_cast<long>(p + 5 + len));
        p += 5 + len;
    }
    EXPECT_TRUE(last);
    ASSERT_EQ(raw.size(), std::size_t(h) * (1 + w / 2));
    EXPECT_EQ(raw[0], 0);                                        // filter type of row 0
    EXPECT_EQ(raw[1], pixels[0] << 4 | pixels[1]);               // two pixels per byte
    EXPECT_EQ(raw[raw.size() - 1], pixels[pixels.size() - 2] << 4 | pixels.back());
    const std::uint32_t adler = std::uint32_t(idat[p]) << 24 | idat[p + 1] << 16 | idat[p + 2] << 8 | idat[p + 3];
    EXPECT_EQ(png::adler32(raw.data(), raw.size()), adler);
}

}  // namespace
