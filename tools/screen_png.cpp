// screen_png: runs a .z80 snapshot of a Spectrum 128 on the emulator and
// saves the screen it shows (the 6912 bytes of pixels and attributes, with
// the border around them) as a PNG file.
//
//   screen_png SNAPSHOT.z80 OUT.png [--rom ROM] [--frames N] [--scale S]
//
// The program runs for N frames (default 50) or until it halts with
// interrupts disabled. Without --rom the ROM reads as zeros, which is enough
// for a program that calls no ROM routine and uses no ROM font.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "screen_image.hpp"
#include "zx128_machine.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: screen_png SNAPSHOT.z80 OUT.png [--rom ROM] [--frames N] [--scale S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string rom;
    unsigned frames = 50, scale = 1;
    for (int i = 3; i < argc; ++i) {
        if (i + 1 >= argc) return usage();
        const std::string option = argv[i];
        const char* value = argv[++i];
        char* end = nullptr;
        const unsigned long number = std::strtoul(value, &end, 10);
        if (option == "--rom") {
            rom = value;
        } else if (option == "--frames" && *end == '\0' && number > 0 && number <= 100000) {
            frames = static_cast<unsigned>(number);
        } else if (option == "--scale" && *end == '\0' && number > 0 && number <= 8) {
            scale = static_cast<unsigned>(number);
        } else {
            return usage();
        }
    }
    spectrum::Spectrum128 machine;
    std::string error;
    if ((!rom.empty() && !machine.load_rom(rom, error)) || !machine.load_snapshot(argv[1], error)) {
        std::fprintf(stderr, "screen_png: %s\n", error.c_str());
        return 1;
    }
    machine.run(frames);
    const auto image = spectrum::screen_png(machine.shown_screen().data(), machine.border(), scale);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "screen_png: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
