#include "map_check.hpp"

#include "map_format.hpp"

namespace vexbind {

namespace {

// An x coordinate lies in 1 to width - 1: column 0 is never a position.
bool x_in_map(uint16_t x, const MapHeader& map) { return x != 0 && x < map.width; }

bool y_in_map(uint16_t y, const MapHeader& map) { return y < map.height; }

}  // namespace

int16_t check_map(std::span<const uint8_t> file_bytes, const std::string& map_path, Console& console) {
    const MapHeader map = decode_map_header(file_bytes);

    const bool width_ok = map.width >= MAP_MIN_WIDTH && map.width <= MAP_MAX_WIDTH;
    const bool height_ok = map.height >= MAP_MIN_HEIGHT && map.height <= MAP_MAX_HEIGHT;
    // The size comparison is reached only with both dimensions in range, so the
    // product is small; a short file fails it, and the fields read below are all
    // inside the header.
    if (!width_ok || !height_ok ||
        file_bytes.size() != MAP_HEADER_SIZE + static_cast<std::size_t>(map.width) * map.height) {
        console.print<MESSAGE_BAD_SIZE>(map.width, map.height, map_path);
        return -1;
    }

    if (!x_in_map(map.start_x, map) || !y_in_map(map.start_y, map)) {
        console.print<MESSAGE_BAD_START>(map.start_x, map.start_y, map_path);
        return -1;
    }

    if (map.alien_count > MAP_MAX_ALIENS) {
        console.print<MESSAGE_BAD_ALIEN_COUNT>(map.alien_count, map_path);
        return -1;
    }

    int16_t status = 0;
    for (unsigned i = 0; i < map.alien_count; ++i) {
        if (!x_in_map(map.alien_x[i], map) || !y_in_map(map.alien_y[i], map)) {
            console.print<MESSAGE_BAD_ALIEN>(i, map.alien_x[i], map.alien_y[i], map_path);
            status = -1;
        }
    }
    return status;
}

}  // namespace vexbind
