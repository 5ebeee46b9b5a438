// screen_png: runs a .z80 snapshot of a Spectrum 128 on the emulator and
// saves the screen it shows (the 6912 bytes of pixels and attributes, with
// the border around them) as a PNG file.
//
//   screen_png SNAPSHOT.z80 OUT.png [--rom ROM] [--frames N] [--scale S] [--crop X,Y,W,H]
//
// The program runs for N frames (default 50) or until it halts with
// interrupts disabled. --crop keeps only the W x H pixels from X,Y of the
// scaled picture (the border included), as for an icon. Without --rom the ROM reads as zeros, which is enough
// for a program that calls no ROM routine and uses no ROM font.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "png_writer.hpp"
#include "zx128_machine.hpp"

namespace {

constexpr unsigned BORDER = 32;
constexpr unsigned WIDTH = 256 + 2 * BORDER;
constexpr unsigned HEIGHT = 192 + 2 * BORDER;

// Colours 0 to 7 at normal brightness, then bright.
std::vector<png::Rgb> palette() {
    std::vector<png::Rgb> colours;
    for (int bright = 0; bright < 2; ++bright) {
        const std::uint8_t on = bright ? 0xFF : 0xD7;
        for (int c = 0; c < 8; ++c)
            colours.push_back({static_cast<std::uint8_t>(c & 2 ? on : 0), static_cast<std::uint8_t>(c & 4 ? on : 0),
                               static_cast<std::uint8_t>(c & 1 ? on : 0)});
    }
    return colours;
}

struct Crop {
    unsigned x = 0, y = 0, width = 0, height = 0;  // width 0: the whole picture
};

// "X,Y,W,H" into crop; false for anything else.
bool parse_crop(const char* text, Crop& crop) {
    unsigned* fields[] = {&crop.x, &crop.y, &crop.width, &crop.height};
    for (std::size_t i = 0; i < 4; ++i) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(text, &end, 10);
        if (end == text || number > 100000 || *end != (i < 3 ? ',' : '\0')) return false;
        *fields[i] = static_cast<unsigned>(number);
        text = end + 1;
    }
    return crop.width > 0 && crop.height > 0;
}

// The palette index of every pixel of the screen in a page (the flashing
// cells in their first phase), inside the border.
std::vector<std::uint8_t> render(const std::uint8_t* screen, std::uint8_t border, unsigned scale) {
    const unsigned w = WIDTH * scale, h = HEIGHT * scale;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h, border & 7);
    for (unsigned y = 0; y < 192; ++y)
        for (unsigned x = 0; x < 256; ++x) {
            // Pixel line y: thirds of 2048 bytes, character rows of 32 bytes, lines 256 apart.
            const unsigned offset = (y & 0xC0) << 5 | (y & 7) << 8 | (y & 0x38) << 2 | x >> 3;
            const bool ink = screen[offset] & (0x80 >> (x & 7));
            const std::uint8_t attr = screen[6144 + (y / 8) * 32 + x / 8];
            const std::uint8_t bright = attr & 0x40 ? 8 : 0;
            const std::uint8_t colour = static_cast<std::uint8_t>((ink ? attr & 7 : (attr >> 3) & 7) | bright);
            for (unsigned dy = 0; dy < scale; ++dy)
                for (unsigned dx = 0; dx < scale; ++dx)
                    pixels[std::size_t((BORDER + y) * scale + dy) * w + (BORDER + x) * scale + dx] = colour;
        }
    return pixels;
}

int usage() {
    std::fprintf(stderr, "usage: screen_png SNAPSHOT.z80 OUT.png [--rom ROM] [--frames N] [--scale S] [--crop X,Y,W,H]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string rom;
    unsigned frames = 50, scale = 1;
    Crop crop;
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
        } else if (option == "--crop" && parse_crop(value, crop)) {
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
    // Bit 3 of port 0x7FFD shows the second screen, in page 7.
    const auto& page = machine.page(machine.memory_port() & 8 ? 7 : 5);
    const unsigned width = WIDTH * scale, height = HEIGHT * scale;
    std::vector<std::uint8_t> pixels = render(page.data(), machine.border(), scale);
    if (crop.width == 0) crop = {0, 0, width, height};
    if (crop.x + crop.width > width || crop.y + crop.height > height) {
        std::fprintf(stderr, "screen_png: the crop lies outside the %ux%u picture\n", width, height);
        return 2;
    }
    std::vector<std::uint8_t> kept;
    kept.reserve(std::size_t(crop.width) * crop.height);
    for (unsigned y = crop.y; y < crop.y + crop.height; ++y)
        kept.insert(kept.end(), pixels.begin() + std::ptrdiff_t(std::size_t(y) * width + crop.x),
                    pixels.begin() + std::ptrdiff_t(std::size_t(y) * width + crop.x + crop.width));
    const auto image = png::encode_indexed(crop.width, crop.height, palette(), kept);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "screen_png: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
