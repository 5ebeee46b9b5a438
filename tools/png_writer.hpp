// A small PNG encoder: an image of palette indices (4 bits per pixel, up to
// 16 colours) in one IDAT chunk whose zlib stream uses stored (uncompressed)
// deflate blocks, so that no compression library is needed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace png {

// The CRC-32 of PNG chunks (polynomial 0xEDB88320), continued from crc.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0);
// The Adler-32 checksum of a zlib stream.
std::uint32_t adler32(const std::uint8_t* data, std::size_t n);

struct Rgb {
    std::uint8_t r, g, b;
};

// The PNG file of a width x height image; pixels holds one palette index
// (0 to 15) per pixel, row by row.
std::vector<std::uint8_t> encode_indexed(unsigned width, unsigned height, const std::vector<Rgb>& palette,
                                         const std::vector<std::uint8_t>& pixels);

}  // namespace png
