/*
 * Every recorded code block is written to its own numbered file, one after another, with a console
 * line for each finished file. The last block is still open when the writer is called, so its
 * length is settled before the loop starts. A block's bytes are gathered in runs because its
 * addresses may not be contiguous in the image.
 */
#include "output/page_blocks.hpp"

#include "output/object_memory.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

// Writes the bytes of a block: the flat image below 0xC000, the block's page
// from 0xC000 on, in runs that stay on one side of 0xC000 and of the wrap
// past 0xFFFF.
void write_block_bytes(platform::OutputFile& file, const CodeBlock& block) {
    std::uint16_t address = block.start;
    std::uint32_t remaining = block.length;
    while (remaining > 0) {
        // A block at 0xBFF0 of length 0x20 on page 1 takes 0x10 bytes from the flat image, then
        // 0x10 from image offset 0x10000, where page 1 begins.
        const std::uint32_t boundary = address < 0xC000 ? 0xC000 : 0x10000;
        const std::uint32_t run = remaining < boundary - address ? remaining : boundary - address;
        file.write(&state.object_memory[image_offset(address, static_cast<std::uint8_t>(block.page))], run);
        // A run that ends at 0x10000 brings the address back to 0.
        address = static_cast<std::uint16_t>(address + run);
        remaining -= run;
    }
}

}  // namespace

std::string page_block_name(const std::string& base_name, int k) {
    std::string name = base_name;
    name += PAGE_BLOCK_EXTENSION;
    name += static_cast<char>('0' + k / 10);
    name += static_cast<char>('0' + k % 10);
    return name;
}

bool write_page_blocks(const OutputTarget& target) {
    platform::console_text(TEXT_FORMAT_BLOCKS.view());
    // block_count is the index of the last block, so 0 means one block and a negative value none.
    if (state.block_count < 0) {
        platform::console_text(TEXT_NO_ORG.view());
        return false;
    }
    CodeBlock& last = state.code_blocks[static_cast<std::size_t>(state.block_count)];
    last.length = block_length_to_counter(last.start);

    for (int k = 0; k <= state.block_count; ++k) {
        const CodeBlock& block = state.code_blocks[static_cast<std::size_t>(k)];
        if (!write_output_file<platform::OutputFile>(page_block_name(target.base_name, k), target.failure,
                                                     [&](platform::OutputFile& file) { write_block_bytes(file, block); }))
            return false;
        platform::console_format(TEXT_BLOCK_LINE.c_str(), unsigned(k), unsigned(block.page), unsigned(block.start),
                                 unsigned(block.length));
    }
    return true;
}

}  // namespace orbasm
