#include "output/snapshot.hpp"

#include <cstring>
#include <vector>

#include "output/object_memory.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

constexpr std::uint8_t ED = 0xED;

// The used length of a page: the position of its last nonzero byte plus one.
unsigned used_length(const std::uint8_t* page) {
    std::size_t n = SNAPSHOT_PAGE_SIZE;
    while (n > 0 && page[n - 1] == 0) --n;
    return static_cast<unsigned>(n);
}

}  // namespace

std::size_t compress_page(const std::uint8_t* page, std::uint8_t* out) {
    std::size_t used = 0;
    bool have_prev = false;  // false: the last byte stored does not start a run
    std::uint8_t prev = 0;
    unsigned count = 1;
    for (std::size_t j = 0; j < SNAPSHOT_PAGE_SIZE; ++j) {
        const std::uint8_t b = page[j];
        if (have_prev && prev == ED) {
            // The byte after a single 0xED: a second 0xED makes the pair a block.
            if (b == ED) {
                out[used++] = ED;
                out[used++] = 0x02;
                out[used++] = ED;
            } else {
                out[used++] = b;
            }
            have_prev = false;
            count = 1;
            continue;
        }
        if (have_prev && b == prev && count < 255 && j != SNAPSHOT_PAGE_SIZE - 1) {
            ++count;
            continue;
        }
        if (count >= 5) {
            // The copy stored at the start of the run becomes the block.
            --used;
            out[used++] = ED;
            out[used++] = ED;
            out[used++] = static_cast<std::uint8_t>(count);
            out[used++] = prev;
        } else {
            for (unsigned k = 1; k < count; ++k) out[used++] = prev;
        }
        out[used++] = b;
        prev = b;
        have_prev = true;
        count = 1;
    }
    return used;
}

void fill_snapshot_header(std::uint8_t* header, std::uint16_t start) {
    std::memset(header, 0, SNAPSHOT_HEADER_SIZE);
    header[29] = 1;   // IM 1
    header[30] = 23;  // length of the additional header: version 2
    header[32] = static_cast<std::uint8_t>(start & 0xFF);
    header[33] = static_cast<std::uint8_t>(start >> 8);
    header[34] = 3;     // ZX Spectrum 128
    header[35] = 0x10;  // port 0x7FFD: ROM 1, page 0 at 0xC000, normal screen
    header[37] = 3;     // R register and LDIR emulation on
}

bool write_snapshot(const OutputTarget& target) {
    if (state.output.start_address == 0) {
        platform::console_text(TEXT_NO_ENT.view());
        return false;
    }
    std::vector<std::uint8_t> compressed(SNAPSHOT_COMPRESSED_MAX);
    return write_output_file<platform::OutputFile>(target.file_name(), target.failure, [&](platform::OutputFile& file) {
        std::uint8_t header[SNAPSHOT_HEADER_SIZE];
        fill_snapshot_header(header, state.output.start_address);
        file.write(header, sizeof header);
        platform::console_format(TEXT_SNAPSHOT_SAVED.c_str(), unsigned(state.output.snapshot_pages) * 16);
        const unsigned pages = state.output.snapshot_pages <= 32 ? state.output.snapshot_pages : 32;
        for (unsigned i = 0; i < pages; ++i) {
            const std::uint8_t* page = &state.object_memory[static_cast<std::uint32_t>(PageOffsetTable[i] + 0xC000)];
            const std::size_t n = compress_page(page, compressed.data());
            const std::uint8_t record[3] = {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8),
                                            static_cast<std::uint8_t>(i + 3)};
            file.write(record, sizeof record);
            platform::console_format("P%02X:%-5u ", i, used_length(page));
            file.write(compressed.data(), n);
        }
        platform::console_text("\n");
    });
}

}  // namespace orbasm
