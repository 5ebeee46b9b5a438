/*
 * Turns screen memory into palette indices and hands them with the matching palette to the PNG
 * encoder. An index is the three colour bits of an attribute plus 8 for bright, so the order of
 * the palette and the arithmetic on the pixels must agree.
 */
#include "screen_image.hpp"

namespace spectrum {

std::vector<png::Rgb> screen_palette() {
    std::vector<png::Rgb> colours;
    for (int bright = 0; bright < 2; ++bright) {
        // Bit 1 of the index is red, bit 2 green and bit 0 blue, so 6 gives yellow; 0 and 8 are
        // both black.
        const std::uint8_t on = bright ? 0xFF : 0xD7;
        for (int c = 0; c < 8; ++c)
            colours.push_back({static_cast<std::uint8_t>(c & 2 ? on : 0), static_cast<std::uint8_t>(c & 4 ? on : 0),
                               static_cast<std::uint8_t>(c & 1 ? on : 0)});
    }
    return colours;
}

std::vector<std::uint8_t> screen_pixels(const std::uint8_t* screen, std::uint8_t border, unsigned scale) {
    const unsigned w = IMAGE_WIDTH * scale, h = IMAGE_HEIGHT * scale;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h, border & 7);
    for (unsigned y = 0; y < 192; ++y)
        for (unsigned x = 0; x < 256; ++x) {
            // Pixel line y: thirds of 2048 bytes, character rows of 32 bytes, lines 256 apart.
            const unsigned offset = (y & 0xC0) << 5 | (y & 7) << 8 | (y & 0x38) << 2 | x >> 3;
            // Bit 7 is the leftmost pixel of its byte.
            const bool ink = screen[offset] & (0x80 >> (x & 7));
            const std::uint8_t attr = screen[6144 + (y / 8) * 32 + x / 8];
            const std::uint8_t bright = attr & 0x40 ? 8 : 0;
            // With attribute 0x47 a set pixel gets 7 | 8 = 15 and a clear one 0 | 8 = 8.
            const std::uint8_t colour = static_cast<std::uint8_t>((ink ? attr & 7 : (attr >> 3) & 7) | bright);
            for (unsigned dy = 0; dy < scale; ++dy)
                for (unsigned dx = 0; dx < scale; ++dx)
                    pixels[std::size_t((SCREEN_BORDER + y) * scale + dy) * w + (SCREEN_BORDER + x) * scale + dx] =
                        colour;
        }
    return pixels;
}

std::vector<std::uint8_t> screen_png(const std::uint8_t* screen, std::uint8_t border, unsigned scale) {
    return png::encode_indexed(IMAGE_WIDTH * scale, IMAGE_HEIGHT * scale, screen_palette(), screen_pixels(screen, border, scale));
}

}  // namespace spectrum
