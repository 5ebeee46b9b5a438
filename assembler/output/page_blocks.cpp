#include "output/page_blocks.hpp"

#include "driver/assembly_state.hpp"
#include "output/object_memory.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

// Writes the bytes of a block: the flat image below 0xC000, the block's page
// from 0xC000 on, in runs that stay on one side of 0xC000 and of the wrap
// past 0xFFFF.
void write_block_bytes(platform::OutputFile& file, const CodeBlock& block, std::uint32_t length) {
    std::uint16_t address = block.start;
    std::uint32_t remaining = length;
    while (remaining > 0) {
        const std::uint32_t boundary = address < 0xC000 ? 0xC000 : 0x10000;
        const std::uint32_t run = remaining < boundary - address ? remaining : boundary - address;
        file.write(&state.object_memory[image_offset(address, static_cast<std::uint8_t>(block.page))], run);
        address = static_cast<std::uint16_t>(address + run);
        remaining -= run;
    }
}

}  // namespace

std::string page_block_name(const std::string& base_name, int k) {
    std::string name = base_name;
    name += ".B";
    name += static_cast<char>('0' + k / 10);
    name += static_cast<char>('0' + k % 10);
    return name;
}

bool write_page_blocks() {
    platform::console_text(TEXT_FORMAT_BLOCKS.view());
    if (state.block_count < 0) {
        platform::console_text(TEXT_NO_ORG.view());
        return false;
    }
    CodeBlock& last = state.code_blocks[static_cast<std::size_t>(state.block_count)];
    last.length = block_length_to_counter(last.start);

    const std::string base_name = state.path_buffer;
    for (int k = 0; k <= state.block_count; ++k) {
        const CodeBlock& block = state.code_blocks[static_cast<std::size_t>(k)];
        state.path_buffer = page_block_name(base_name, k);
        platform::OutputFile file;
        if (!file.create(state.path_buffer)) {
            platform::console_system_error(TEXT_OBJECT_SAVE_FAILED.view(), file.error());
            return false;
        }
        const std::uint32_t length = block.length;
        write_block_bytes(file, block, length);
        if (!file.commit()) {
            platform::console_system_error(TEXT_OBJECT_SAVE_FAILED.view(), file.error());
            return false;
        }
        platform::console_format(TEXT_BLOCK_LINE.c_str(), unsigned(k), unsigned(block.page), unsigned(block.start),
                                 unsigned(length));
    }
    return true;
}

}  // namespace orbasm
