/*
 * Translates between file bytes and header structs. Both directions work byte by byte, so the
 * result does not depend on the byte order or struct layout of the host. Neither validates:
 * decode_map_header() returns the fields as found, and the caller must check them before relying
 * on them.
 */
#include "map_format.hpp"

namespace vexbind {

namespace {

// A little-endian 16-bit value at offset; a byte beyond the end reads as 0.
uint16_t read_word(std::span<const uint8_t> bytes, std::size_t offset) {
    const unsigned low = offset < bytes.size() ? bytes[offset] : 0u;
    const unsigned high = offset + 1 < bytes.size() ? bytes[offset + 1] : 0u;
    return static_cast<uint16_t>(low | (high << 8));
}

}  // namespace

MapHeader decode_map_header(std::span<const uint8_t> bytes) {
    MapHeader header;
    header.width = read_word(bytes, MAP_OFFSET_WIDTH);
    header.height = read_word(bytes, MAP_OFFSET_HEIGHT);
    header.start_x = read_word(bytes, MAP_OFFSET_START_X);
    header.start_y = read_word(bytes, MAP_OFFSET_START_Y);
    header.alien_count = read_word(bytes, MAP_OFFSET_ALIEN_COUNT);
    // All slots are read whatever alien_count says, so an excessive count cannot lead the loop
    // outside the arrays.
    for (std::size_t i = 0; i < MAP_ALIEN_SLOTS; ++i) {
        header.alien_x[i] = read_word(bytes, MAP_OFFSET_ALIEN_X + 2 * i);
        header.alien_y[i] = read_word(bytes, MAP_OFFSET_ALIEN_Y + 2 * i);
    }
    return header;
}

std::string library_name(std::string_view library_path) {
    std::string_view name = library_path;
    const std::size_t separator = library_path.find_last_of("/\\");
    // Cutting the directories off first keeps their dots from ending the name: "v1.2/levels.lib"
    // gives "/levels".
    if (separator != std::string_view::npos) name = library_path.substr(separator);
    name = name.substr(0, name.find('.'));
    return std::string(name.substr(0, LIBRARY_NAME_SIZE));
}

std::array<uint8_t, LIBRARY_HEADER_SIZE> encode_library_header(const LibraryHeader& header) {
    std::array<uint8_t, LIBRARY_HEADER_SIZE> bytes{};
    for (std::size_t i = 0; i < header.name.size() && i < LIBRARY_NAME_SIZE; ++i) {
        bytes[i] = static_cast<uint8_t>(header.name[i]);
    }
    // Low byte first: a count of 258 is stored as 2, then 1.
    bytes[LIBRARY_OFFSET_MAP_COUNT] = static_cast<uint8_t>(header.map_count & 0xFF);
    bytes[LIBRARY_OFFSET_MAP_COUNT + 1] = static_cast<uint8_t>(header.map_count >> 8);
    return bytes;
}

}  // namespace vexbind
