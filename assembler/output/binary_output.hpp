// Binary and HoBeta output: the current code block (from the last ORG to the
// final location counter, on the page selected at that ORG) as a bare file,
// or behind the 17-byte HoBeta header.
#pragma once

#include <cstdint>

#include "output/output_file.hpp"

namespace orbasm {

inline constexpr int HOBETA_HEADER_SIZE = 17;
inline constexpr std::uint32_t HOBETA_MAX_LENGTH = 255 * 256;

// The checksum of the first 15 bytes of a HoBeta header.
std::uint16_t hobeta_checksum(const std::uint8_t* header);

// The length of the current code block: 65536 when it fills the whole
// address space (its last byte at 0xFFFF has brought the counter back to
// its start).
std::uint32_t code_block_length();

// The page of the current code block: the page selected at the last ORG
// (page 0 when pass 2 met no ORG). Its bytes from 0xC000 on come from there.
std::uint8_t code_block_page();

// Both write the current code block to the target's file; false after a
// failure, which they have reported.
bool write_binary(const OutputTarget& target);
bool write_hobeta(const OutputTarget& target);

}  // namespace orbasm
