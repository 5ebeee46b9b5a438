// Object memory: the image of Spectrum memory that the code is assembled into
// (the flat 64 KB address space, then the 29 RAM pages not mapped into it),
// the map from an address on a page to the image, and the byte emitter.
#pragma once

#include <cstdint>
#include <iterator>

#include "scan/assembly_state.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {

// Entry p, added to an address in 0xC000..0xFFFF, gives its image offset on page p.
inline constexpr std::int32_t PageOffsetTable[] = {
    0,       16384,   -16384,  32768,   49152,   -32768,               // pages 0 to 5
    0x10000, 0x14000, 0x18000, 0x1C000, 0x20000, 0x24000, 0x28000,     // pages 6 to 12
    0x2C000, 0x30000, 0x34000, 0x38000, 0x3C000, 0x40000, 0x44000,     // pages 13 to 19
    0x48000, 0x4C000, 0x50000, 0x54000, 0x58000, 0x5C000, 0x60000,     // pages 20 to 26
    0x64000, 0x68000, 0x6C000, 0x70000, 0x74000,                       // pages 27 to 31
};
static_assert(std::size(PageOffsetTable) == 32);
static_assert(PageOffsetTable[31] + 0xFFFF == OBJECT_MEMORY_SIZE - 1);

inline std::uint32_t image_offset(std::uint16_t address, std::uint8_t page) {
    if (address < 0xC000) return address;
    return static_cast<std::uint32_t>(PageOffsetTable[page & 31] + address);
}

// Calls chunk(bytes, count), in order, for the stretches of the image that
// hold `count` bytes read from `start` on as a code block on `page` holds
// them: the flat image below 0xC000, the page from 0xC000 to 0xFFFF. Every
// writer of blocks reads through this, so that all of them see a paged block
// alike. Past 0xFFFF (only the padding of a HoBeta file to whole sectors
// reads that far) the bytes after the page's last byte in the image follow,
// and zeros where the image ends.
template <typename Chunk>
void for_each_block_chunk(std::uint16_t start, std::uint8_t page, std::uint32_t count, Chunk chunk) {
    static constexpr std::uint8_t ZEROS[256] = {};
    std::uint32_t address = start;
    while (count > 0) {
        std::uint32_t offset = address;
        std::uint32_t room = 0xC000 - address;
        if (address >= 0x10000) {
            offset = image_offset(0xFFFF, page) + 1 + (address - 0x10000);
            room = offset < OBJECT_MEMORY_SIZE ? OBJECT_MEMORY_SIZE - offset : 0;
        } else if (address >= 0xC000) {
            offset = image_offset(static_cast<std::uint16_t>(address), page);
            room = 0x10000 - address;
        }
        const std::uint8_t* bytes = room > 0 ? &state.object_memory[offset] : ZEROS;
        if (room == 0) room = sizeof ZEROS;
        const std::uint32_t run = count < room ? count : room;
        chunk(bytes, run);
        address += run;
        count -= run;
    }
}

// Writes `count` bytes of a block on `page` from `start` on to an output file.
template <typename File>
void write_block_bytes(File& file, std::uint16_t start, std::uint8_t page, std::uint32_t count) {
    for_each_block_chunk(start, page, count,
                         [&file](const std::uint8_t* bytes, std::uint32_t run) { file.write(bytes, run); });
}

// Emits one object byte at the location counter: pass 1 only counts it.
inline void emit_byte(std::uint8_t value) {
    if (state.pass_number == 1) {
        if (++state.location_counter == 0) state.wrapped_since_org = true;
        return;
    }
    // Past 0xFFFF the next byte would land at the start of the image again.
    if (state.wrapped_since_org) fatal_error(ERROR_ADDRESS_OVERFLOW);
    state.object_memory[image_offset(state.location_counter, state.current_page)] = value;
    if (state.observer != nullptr) [[unlikely]]
        state.observer->bytes_placed(state.location_counter, 1);
    if (++state.location_counter == 0) state.wrapped_since_org = true;
}

// The length of a code block from its start to the location counter. A
// counter back at the start after a wrap past 0xFFFF (a block from ORG 0
// whose last byte went to 0xFFFF) has filled all 65536 bytes, not none.
inline std::uint32_t block_length_to_counter(std::uint16_t start) {
    const std::uint16_t length = static_cast<std::uint16_t>(state.location_counter - start);
    return length == 0 && state.wrapped_since_org ? 0x10000u : length;
}

inline void emit_word(std::uint16_t value) {
    emit_byte(static_cast<std::uint8_t>(value & 0xFF));
    emit_byte(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace orbasm
