#include "listing/symbol_reports.hpp"

#include <iterator>

#include "platform/console.hpp"
#include "scan/cursor.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

std::size_t tail_length(const SymbolRecord& record) {
    std::size_t n = 0;
    while (n < NAME_TAIL_SIZE && record.name_tail[n] != '\0') ++n;
    return n;
}

// "\t" and the two characters of the bucket, to the listing (and the console).
void write_name_head(int bucket, bool to_console) {
    const char head[3] = {'\t', bucket_first_char(bucket), bucket_second_char(bucket)};
    state.listing_file.write(std::string_view(head, 3));
    if (to_console) platform::console_raw(std::string_view(head, 3));
}

}  // namespace

void report_symbol_table() {
    state.listing_file.write(TEXT_SYMBOL_TABLE_HEADING.view());
    for_each_symbol([](int bucket, SymbolRecord& record) {
        const std::uint8_t kind = record.kind & SYMBOL_KIND_MASK;
        if (kind == SYMBOL_UNDEFINED) return;
        if (kind == SYMBOL_GLOBAL)
            state.listing_file.write(" GLOBAL");
        else if (record.kind & SYMBOL_UNUSED)
            state.listing_file.write("UNUSED");
        else if (record.page == PAGE_CROSSED)
            state.listing_file.write("CROSSED");
        write_name_head(bucket, false);
        const std::size_t n = tail_length(record);
        state.listing_file.write(std::string_view(record.name_tail, n));
        for (std::size_t i = n; i < NAME_TAIL_SIZE; ++i) state.listing_file.put(' ');
        if (kind == SYMBOL_LABEL || kind == SYMBOL_GLOBAL) {
            state.listing_file.format(" #%X\t%u\t", unsigned(record.value), unsigned(record.value));
            if (record.value < 256) {
                state.listing_file.write("Byte\n");
            } else if (record.page == PAGE_MAIN) {
                state.listing_file.write("Main\n");
            } else if (record.page == PAGE_DISP) {
                state.listing_file.write("Def in DISP\n");
            } else if (record.page == PAGE_EQU) {
                state.listing_file.write("Def in EQU\n");
            } else if (record.page == PAGE_CROSSED) {
                state.listing_file.write(" (]\n");
                ++state.crossed_count;
            } else {
                state.listing_file.format("Pg #%02X\n", unsigned(record.page));
            }
        } else if (kind == SYMBOL_MACRO) {
            state.listing_file.write(TEXT_MACRO_DEFINITION.view());
        } else {
            state.listing_file.write("  *UNKNOWN TYPE*\n");
            platform::console_text(TEXT_UNKNOWN_TYPE_CONSOLE.view());
        }
    });
    state.listing_file.put('\n');
}

void check_register_name(char first, char second) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    const char variants[4][2] = {{lower(first), lower(second)},
                                 {lower(first), to_upper(second)},
                                 {to_upper(first), lower(second)},
                                 {to_upper(first), to_upper(second)}};
    for (int v = 0; v < 4; ++v) {
        bool repeat = false;
        for (int w = 0; w < v; ++w)
            if (variants[w][0] == variants[v][0] && variants[w][1] == variants[v][1]) repeat = true;
        if (repeat) continue;
        const int bucket = symbol_bucket(variants[v][0], variants[v][1]);
        for (SymbolRecord* record = state.symbols.buckets[static_cast<std::size_t>(bucket)]; record != nullptr;
             record = record->next) {
            if (record->name_tail[0] != '\0') continue;
            write_name_head(bucket, true);
            platform::console_text(TEXT_REGISTER_NAME_WARNING.view());
            state.listing_file.write(TEXT_REGISTER_NAME_WARNING.view());
        }
    }
}

void report_register_named_labels() {
    // The register pairs and the condition names; a blank stands for no second character.
    static constexpr char NAMES[][2] = {{'A', 'F'}, {'B', 'C'}, {'D', 'E'}, {'H', 'L'}, {'I', 'X'},
                                        {'I', 'Y'}, {'S', 'P'}, {'N', 'C'}, {'N', 'Z'}, {'P', 'E'},
                                        {'P', 'O'}, {'P', ' '}, {'M', ' '}, {'Z', ' '}};
    static_assert(std::size(NAMES) == 14);
    for (const auto& name : NAMES) check_register_name(name[0], name[1]);
    report_undefined_symbols();
}

void report_undefined_symbols() {
    for_each_symbol([](int bucket, SymbolRecord& record) {
        if (record.kind != 0) return;
        write_name_head(bucket, true);
        const std::string_view tail(record.name_tail, tail_length(record));
        platform::console_raw(tail);
        state.listing_file.write(tail);
        state.listing_file.write(TEXT_UNDEFINED_LISTING.view());
        platform::console_text(TEXT_UNDEFINED_CONSOLE.view());
    });
}

}  // namespace orbasm
