// Validation of one map file before it goes into the library: dimensions against
// the file size, the start position, the number of aliens and each alien's position.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "messages.hpp"

namespace vexbind {

// Checks the bytes of a whole map file, in this order, stopping at the first
// failing group: width, height and file size; start position; number of aliens;
// aliens. Every failing alien among the first N is reported before the map fails.
// Returns 0 when the map is good, -1 when its faults were reported.
int16_t check_map(std::span<const uint8_t> file_bytes, const std::string& map_path, Console& console);

}  // namespace vexbind
