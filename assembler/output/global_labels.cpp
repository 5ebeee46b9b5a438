/*
 * Each chosen symbol becomes one EQU line between a banner and a closing rule, and the console
 * message follows only after the file has been committed.
 */
#include "output/global_labels.hpp"

#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/diagnostics.hpp"
#include "scan/messages.hpp"

namespace orbasm {

bool write_global_labels(const OutputTarget& target) {
    const std::string name = target.file_name();
    if (!write_output_file<platform::TextStream>(name, target.failure, [](platform::TextStream& file) {
            file.write(";*** Global Labels List ***\n\n");
            state.symbols.for_each([&file](int bucket, SymbolRecord& record) {
                // Returning here skips just this symbol; in GLOBALS_ALL mode the kind is not
                // looked at.
                if (state.output.global_mode != GLOBALS_ALL && (record.kind & SYMBOL_KIND_MASK) != SYMBOL_GLOBAL)
                    return;
                // The record holds only the tail of a name, so its first two characters come from
                // the bucket number. A tail that fills NAME_TAIL_SIZE need not end in a zero.
                file.put(bucket_first_char(bucket));
                file.put(bucket_second_char(bucket));
                for (int i = 0; i < NAME_TAIL_SIZE && record.name_tail[i] != '\0'; ++i) file.put(record.name_tail[i]);
                file.format("\tEQU\t%u\n", unsigned(record.value));
            });
            file.write("\n;**************************\n\n");
        }))
        return false;
    // "Cоздан файл глобальных символов [ %s ]\n", the file name shown as it is.
    platform::console_text(console_text_with_name(TEXT_GLOBALS_WRITTEN.c_str(), name));
    return true;
}

}  // namespace orbasm
