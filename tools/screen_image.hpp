// The picture of a Spectrum screen: the 6912 bytes of pixels and attributes
// with the border around them, as a PNG file (flashing cells in their first
// phase). Shared by screen_png and zxrun.
#pragma once

#include <cstdint>
#include <vector>

#include "png_writer.hpp"

namespace spectrum {

inline constexpr unsigned SCREEN_BORDER = 32;  // pixels of border on each side
inline constexpr unsigned IMAGE_WIDTH = 256 + 2 * SCREEN_BORDER;
inline constexpr unsigned IMAGE_HEIGHT = 192 + 2 * SCREEN_BORDER;

// The sixteen colours: 0 to 7 at normal brightness, then bright.
std::vector<png::Rgb> screen_palette();
// The palette index of every pixel, row by row, IMAGE_WIDTH * scale wide.
// screen points at the 6912 bytes of a screen; border is its colour (0 to 7);
// scale (1 to 8) repeats every pixel that many times in both directions.
std::vector<std::uint8_t> screen_pixels(const std::uint8_t* screen, std::uint8_t border, unsigned scale);
// The whole picture as a PNG file.
std::vector<std::uint8_t> screen_png(const std::uint8_t* screen, std::uint8_t border, unsigned scale);

}  // namespace spectrum
