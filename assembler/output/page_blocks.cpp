#include "output/page_blocks.hpp"

#include "output/object_memory.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/messages.hpp"

namespace orbasm {

std::string page_block_name(const std::string& base_name, int k) {
    std::string name = base_name;
    name += PAGE_BLOCK_EXTENSION;
    name += static_cast<char>('0' + k / 10);
    name += static_cast<char>('0' + k % 10);
    return name;
}

bool write_page_blocks(const OutputTarget& target) {
    platform::console_text(TEXT_FORMAT_BLOCKS.view());
    if (state.block_count < 0) {
        platform::console_text(TEXT_NO_ORG.view());
        return false;
    }
    CodeBlock& last = state.code_blocks[static_cast<std::size_t>(state.block_count)];
    last.length = block_length_to_counter(last.start);

    for (int k = 0; k <= state.block_count; ++k) {
        const CodeBlock& block = state.code_blocks[static_cast<std::size_t>(k)];
        const auto fill = [&block](platform::OutputFile& file) {
            write_block_bytes(file, block.start, static_cast<std::uint8_t>(block.page), block.length);
        };
        if (!write_output_file<platform::OutputFile>(page_block_name(target.base_name, k), target.failure, fill))
            return false;
        platform::console_format(TEXT_BLOCK_LINE.c_str(), unsigned(k), unsigned(block.page), unsigned(block.start),
                                 unsigned(block.length));
    }
    return true;
}

}  // namespace orbasm
