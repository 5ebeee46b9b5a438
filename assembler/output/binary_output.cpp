#include "output/binary_output.hpp"

#include "output/object_memory.hpp"
#include "output/output_file.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/messages.hpp"

namespace orbasm {

std::uint16_t hobeta_checksum(const std::uint8_t* header) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < 15; ++i) sum += header[i] * 257u + i;
    return static_cast<std::uint16_t>(sum);
}

std::uint32_t code_block_length() { return block_length_to_counter(state.org_address); }

// The block that the last ORG opened is on the page selected at that ORG;
// without an ORG in pass 2 the block opened at the start, on page 0.
std::uint8_t code_block_page() {
    if (state.block_count < 0) return 0;
    return static_cast<std::uint8_t>(state.code_blocks[static_cast<std::size_t>(state.block_count)].page);
}

bool write_binary(const OutputTarget& target) {
    platform::console_text(TEXT_FORMAT_BINARY.view());
    return write_output_file<platform::OutputFile>(target.file_name(), target.failure, [](platform::OutputFile& file) {
        write_block_bytes(file, state.org_address, code_block_page(), code_block_length());
    });
}

// The header names the file by the first eight characters of the base
// name's last component, padded with blanks.
bool write_hobeta(const OutputTarget& target) {
    platform::console_text("HoBeta\n");
    const std::uint32_t length = code_block_length();
    // The sector count is one byte: at most 255 sectors fit the format.
    if (length > HOBETA_MAX_LENGTH) {
        platform::console_text(TEXT_HOBETA_TOO_LONG.view());
        return false;
    }
    const std::string& base = target.base_name;
    std::uint8_t header[HOBETA_HEADER_SIZE];
    for (int i = 0; i < 8; ++i) header[i] = ' ';
    std::size_t own = base.find_last_of("/\\");
    own = own == std::string::npos ? 0 : own + 1;
    for (std::size_t i = 0; i < 8 && own + i < base.size(); ++i) header[i] = static_cast<std::uint8_t>(base[own + i]);
    const std::uint8_t sectors = static_cast<std::uint8_t>((length >> 8) + ((length & 0xFF) != 0 ? 1 : 0));
    header[8] = 'C';
    header[9] = 0;
    header[10] = 0;
    header[11] = static_cast<std::uint8_t>(length & 0xFF);
    header[12] = static_cast<std::uint8_t>(length >> 8);
    header[13] = 0;
    header[14] = sectors;
    const std::uint16_t checksum = hobeta_checksum(header);
    header[15] = static_cast<std::uint8_t>(checksum & 0xFF);
    header[16] = static_cast<std::uint8_t>(checksum >> 8);
    return write_output_file<platform::OutputFile>(target.file_name(), target.failure, [&](platform::OutputFile& file) {
        file.write(header, sizeof header);
        // The code padded to whole sectors with the bytes that follow it on its page.
        write_block_bytes(file, state.org_address, code_block_page(), std::uint32_t(sectors) * 256);
    });
}

}  // namespace orbasm
