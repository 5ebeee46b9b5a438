// TAP output: the current code block as one headerless tape block (length,
// flag byte, data, XOR checksum).
#pragma once

#include <cstdint>

#include "output/output_file.hpp"

namespace orbasm {

// The block length is 16 bits and counts the flag and the checksum too.
inline constexpr std::uint32_t TAP_MAX_LENGTH = 65533;

bool write_tap(const OutputTarget& target);

}  // namespace orbasm
