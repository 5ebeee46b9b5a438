// The memory snapshot: the paged RAM of the image saved as a version 2 .z80
// file of a ZX Spectrum 128 that starts at the ENT address, each 16 KB page
// compressed with the format's run-length scheme.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/output_file.hpp"

namespace orbasm {

inline constexpr std::size_t SNAPSHOT_PAGE_SIZE = 16384;
// A page of 0xED bytes doubles in size: every pair becomes ED ED 02 ED.
inline constexpr std::size_t SNAPSHOT_COMPRESSED_MAX = 2 * SNAPSHOT_PAGE_SIZE;
inline constexpr std::size_t SNAPSHOT_HEADER_SIZE = 55;

// Compresses one page (SNAPSHOT_PAGE_SIZE bytes) into out, which holds at
// least SNAPSHOT_COMPRESSED_MAX bytes; returns the count of bytes stored.
// A run of 5 to 255 equal bytes b becomes ED ED n b, two 0xED in a row become
// ED ED 02 ED, and the byte after a single 0xED is never taken into a run.
std::size_t compress_page(const std::uint8_t* page, std::uint8_t* out);

// The 55-byte header of a snapshot that starts at the given address.
void fill_snapshot_header(std::uint8_t* header, std::uint16_t start);

// Writes the snapshot to the target's file; false after a failure, which it
// has reported.
bool write_snapshot(const OutputTarget& target);

}  // namespace orbasm
