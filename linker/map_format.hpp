// The layouts of a map file and of the library file: the map header and its limits,
// the library header, and the library name formed from the library's path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexbind {

// Map header: little-endian 16-bit fields at these offsets, 62 bytes in all.
inline constexpr std::size_t MAP_OFFSET_WIDTH = 0;
inline constexpr std::size_t MAP_OFFSET_HEIGHT = 2;
inline constexpr std::size_t MAP_OFFSET_START_X = 4;
inline constexpr std::size_t MAP_OFFSET_START_Y = 6;
inline constexpr std::size_t MAP_OFFSET_ALIEN_COUNT = 8;
inline constexpr std::size_t MAP_OFFSET_ALIEN_X = 10;   // three x values, alien i at 10 + 2i
inline constexpr std::size_t MAP_OFFSET_ALIEN_Y = 16;   // three y values, alien i at 16 + 2i
inline constexpr std::size_t MAP_OFFSET_RESERVED = 22;  // 40 bytes that are carried but not examined
inline constexpr std::size_t MAP_RESERVED_SIZE = 40;
inline constexpr std::size_t MAP_HEADER_SIZE = 62;
inline constexpr std::size_t MAP_ALIEN_SLOTS = 3;
static_assert(MAP_OFFSET_ALIEN_Y == MAP_OFFSET_ALIEN_X + 2 * MAP_ALIEN_SLOTS);
static_assert(MAP_OFFSET_RESERVED == MAP_OFFSET_ALIEN_Y + 2 * MAP_ALIEN_SLOTS);
static_assert(MAP_HEADER_SIZE == MAP_OFFSET_RESERVED + MAP_RESERVED_SIZE);

// Limits of a map; a map file is the header followed by width x height cell bytes.
inline constexpr uint16_t MAP_MIN_WIDTH = 4;
inline constexpr uint16_t MAP_MAX_WIDTH = 96;
inline constexpr uint16_t MAP_MIN_HEIGHT = 4;
inline constexpr uint16_t MAP_MAX_HEIGHT = 64;
inline constexpr uint16_t MAP_MAX_ALIENS = 3;
inline constexpr uint64_t MAP_MAX_FILE_SIZE = MAP_HEADER_SIZE + MAP_MAX_WIDTH * MAP_MAX_HEIGHT;
static_assert(MAP_MAX_FILE_SIZE == 6206);
static_assert(MAP_MAX_ALIENS <= MAP_ALIEN_SLOTS);

struct MapHeader {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t start_x = 0;
    uint16_t start_y = 0;
    uint16_t alien_count = 0;
    std::array<uint16_t, MAP_ALIEN_SLOTS> alien_x{};
    std::array<uint16_t, MAP_ALIEN_SLOTS> alien_y{};
};

// Reads the header fields from the start of a map file. Bytes beyond the end of
// the given bytes count as 0, so a file shorter than the header never causes a
// read past its end: a 3-byte file gives its first two bytes as the width, its
// third byte as the low byte of the height, and 0 for everything else.
MapHeader decode_map_header(std::span<const uint8_t> bytes);

// Library header: the name padded with NULs to 8 bytes (no terminator when the
// name has 8 characters), then the number of maps, 16-bit little-endian.
inline constexpr std::size_t LIBRARY_NAME_SIZE = 8;
inline constexpr std::size_t LIBRARY_OFFSET_MAP_COUNT = 8;
inline constexpr std::size_t LIBRARY_HEADER_SIZE = 10;
static_assert(LIBRARY_HEADER_SIZE == LIBRARY_OFFSET_MAP_COUNT + 2);
// The most map files a library can hold: the header counts them in 16 bits.
inline constexpr std::size_t LIBRARY_MAX_MAPS = 0xFFFF;
static_assert(LIBRARY_OFFSET_MAP_COUNT == LIBRARY_NAME_SIZE);

struct LibraryHeader {
    std::string name;        // at most LIBRARY_NAME_SIZE characters
    uint16_t map_count = 0;  // the number of map files, modulo 65536
};

// The library's name: the part of the path from its last '/' or '\' on (the
// separator included; the whole path when it has neither), cut at its first '.',
// at most 8 characters. "C:\GAME\LEVELS.LIB" gives "\LEVELS".
std::string library_name(std::string_view library_path);

std::array<uint8_t, LIBRARY_HEADER_SIZE> encode_library_header(const LibraryHeader& header);

}  // namespace vexbind
