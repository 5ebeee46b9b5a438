#include "output/tap_output.hpp"

#include "output/binary_output.hpp"
#include "output/object_memory.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/messages.hpp"

namespace orbasm {

bool write_tap(const OutputTarget& target) {
    platform::console_format(TEXT_FORMAT_TAP.c_str(), unsigned(state.output.tap_flag));
    const std::uint32_t length = code_block_length();
    if (length > TAP_MAX_LENGTH) {
        platform::console_text(TEXT_TAP_TOO_LONG.view());
        return false;
    }
    return write_output_file<platform::OutputFile>(target.file_name(), target.failure, [length](platform::OutputFile& file) {
        const std::uint8_t flag = static_cast<std::uint8_t>(state.output.tap_flag);
        const std::uint16_t block_length = static_cast<std::uint16_t>(length + 2);
        const std::uint8_t head[3] = {static_cast<std::uint8_t>(block_length & 0xFF),
                                      static_cast<std::uint8_t>(block_length >> 8), flag};
        file.write(head, sizeof head);
        std::uint8_t checksum = flag;
        for_each_block_chunk(state.org_address, code_block_page(), length,
                             [&](const std::uint8_t* bytes, std::uint32_t run) {
                                 file.write(bytes, run);
                                 for (std::uint32_t i = 0; i < run; ++i) checksum ^= bytes[i];
                             });
        file.write(&checksum, 1);
    });
}

}  // namespace orbasm
