/*
 * Turns the records of state.symbols into lines of the listing, and for warnings also into console
 * output. A name is printed in two parts: its first two characters are recovered from the bucket
 * number, and the record supplies only the tail. The table of defined names builds its lines
 * inside the listing's buffer, while the warnings use plain writes. Writing the table also adds to
 * state.crossed_count, and the register-name report ends by running the report of undefined names.
 */
#include "listing/symbol_reports.hpp"

#include <cstring>
#include <iterator>

#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

// A tail that fills all NAME_TAIL_SIZE characters need not have a NUL, so the bound is tested
// before the character is read.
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

template <std::size_t N>
char* put_text(char* p, const char (&text)[N]) {  // a literal, without its NUL
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// A 16-bit value in upper-case hexadecimal, at least min_digits digits.
char* put_hex(char* p, unsigned value, int min_digits) {
    // Starts at one digit so that zero still prints, and grows while higher digits remain: 0x1F
    // gives two digits, "1F". With min_digits 2, a value of 5 becomes "05".
    int digits = 1;
    while (digits < 4 && (value >> (4 * digits)) != 0) ++digits;
    if (digits < min_digits) digits = min_digits;
    for (int i = digits - 1; i >= 0; --i) *p++ = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
    return p;
}

// A 16-bit value in decimal, without leading zeros.
char* put_unsigned(char* p, unsigned value) {
    // Remainders come out lowest digit first and are then copied in reverse: 300 is stored as 0,
    // 0, 3. Five places are enough for 65535, so a larger value must not be passed.
    char digits[5];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// The longest line of the table before a macro's text: "CROSSED", a tab, the
// name (16), " #FFFF", a tab, "65535", a tab, "Def in DISP", CR LF.
constexpr std::size_t REPORT_LINE_SIZE = 7 + 1 + 2 + NAME_TAIL_SIZE + 6 + 1 + 5 + 1 + 11 + 2;

}  // namespace

void report_symbol_table() {
    state.listing_file.write(TEXT_SYMBOL_TABLE_HEADING.view());
    state.symbols.for_each([](int bucket, SymbolRecord& record) {
        const std::uint8_t kind = record.kind & SYMBOL_KIND_MASK;
        if (kind == SYMBOL_UNDEFINED) return;
        platform::TextStream& listing = state.listing_file;
        // The line is built in the stream's buffer: the table has a line for
        // every label of the source.
        char* const start = listing.reserve(REPORT_LINE_SIZE);
        char* p = start;
        // The first match wins, so a global is never marked UNUSED or CROSSED. A name that matches
        // none has an empty first column.
        if (kind == SYMBOL_GLOBAL)
            p = put_text(p, " GLOBAL");
        else if (record.kind & SYMBOL_UNUSED)
            p = put_text(p, "UNUSED");
        else if (record.page == PAGE_CROSSED)
            p = put_text(p, "CROSSED");
        *p++ = '\t';
        *p++ = bucket_first_char(bucket);
        *p++ = bucket_second_char(bucket);
        // The tail and blanks up to 14 characters.
        const std::size_t n = tail_length(record);
        // The padding keeps the value columns aligned: LOOP has the tail "OP", so 12 blanks follow
        // it.
        std::memcpy(p, record.name_tail, n);
        std::memset(p + n, ' ', NAME_TAIL_SIZE - n);
        p += NAME_TAIL_SIZE;
        if (kind == SYMBOL_LABEL || kind == SYMBOL_GLOBAL) {
            *p++ = ' ';
            *p++ = '#';
            p = put_hex(p, record.value, 1);
            *p++ = '\t';
            p = put_unsigned(p, record.value);
            *p++ = '\t';
            // The value is tested before the page: a name equal to 200 is listed as Byte even if
            // its page is PAGE_EQU, while 300 gives "Def in EQU".
            if (record.value < 256) {
                p = put_text(p, "Byte");
            } else if (record.page == PAGE_MAIN) {
                p = put_text(p, "Main");
            } else if (record.page == PAGE_DISP) {
                p = put_text(p, "Def in DISP");
            } else if (record.page == PAGE_EQU) {
                p = put_text(p, "Def in EQU");
            } else if (record.page == PAGE_CROSSED) {
                p = put_text(p, " (]");
                ++state.crossed_count;
            } else {
                p = put_text(p, "Pg #");
                p = put_hex(p, record.page, 2);
            }
            *p++ = '\r';
            *p++ = '\n';
            // Only the characters actually built are committed, which may be fewer than were
            // reserved.
            listing.commit_reserved(static_cast<std::size_t>(p - start));
        } else if (kind == SYMBOL_MACRO) {
            // The head is committed before the text is written to the same stream, so the two stay
            // in order.
            listing.commit_reserved(static_cast<std::size_t>(p - start));
            listing.write(TEXT_MACRO_DEFINITION.view());
        } else {
            listing.commit_reserved(static_cast<std::size_t>(p - start));
            listing.write("  *UNKNOWN TYPE*\n");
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
    // With a blank as second character the case variants coincide in pairs: 'P' and blank leave
    // two distinct spellings out of four. Skipping repeats avoids warning twice about one record.
    for (int v = 0; v < 4; ++v) {
        bool repeat = false;
        for (int w = 0; w < v; ++w)
            if (variants[w][0] == variants[v][0] && variants[w][1] == variants[v][1]) repeat = true;
        if (repeat) continue;
        const int bucket = symbol_bucket(variants[v][0], variants[v][1]);
        for (SymbolRecord* record = state.symbols.chain(bucket); record != nullptr; record = record->next) {
            // An empty tail means the name is just the bucket's characters: HL is reported, HLOOP
            // is not. The kind is not tested, so names without a definition are warned about too.
            if (record->name_tail[0] != '\0') continue;
            write_name_head(bucket, true);
            platform::console_text(TEXT_REGISTER_NAME_WARNING.view());
            state.listing_file.write(TEXT_REGISTER_NAME_WARNING.view());
        }
    }
}

// Also lists the undefined names at its end, so calling report_undefined_symbols as well would
// print them twice.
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
    state.symbols.for_each([](int bucket, SymbolRecord& record) {
        // The whole kind byte is compared, without SYMBOL_KIND_MASK, so a record with any flag bit
        // set is passed over.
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
