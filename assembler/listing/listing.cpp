#include "listing/listing.hpp"

#include <array>
#include <cstring>

#include "driver/assembly_state.hpp"
#include "output/object_memory.hpp"
#include "platform/console.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
constexpr char BOX_VERTICAL = '\xB3';
constexpr char BOX_BRANCH = '\xB5';

// "00" to "99", two characters each.
constexpr auto make_digit_pairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
constexpr std::array<char, 200> DIGIT_PAIRS = make_digit_pairs();

// A number of at most five digits, with leading zeros to min_digits.
char* put_decimal(char* p, unsigned value, int min_digits) {
    int digits = value >= 10000 ? 5 : value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    if (digits < min_digits) digits = min_digits;
    char* end = p + digits;
    char* q = end;
    while (value >= 10) {
        q -= 2;
        std::memcpy(q, &DIGIT_PAIRS[2 * (value % 100)], 2);
        value /= 100;
    }
    if (q > p) *--q = static_cast<char>('0' + value);
    while (q > p) *--q = '0';
    return end;
}

char* put_address(char* p, std::uint16_t address) {
    if (state.listing.listing_decimal) return put_decimal(p, address, 5);
    *p++ = '#';
    for (int shift = 12; shift >= 0; shift -= 4) *p++ = HEX_DIGITS[(address >> shift) & 0xF];
    return p;
}

char* put_text(char* p, const char* text) {
    std::size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

}  // namespace

void write_listing_line(std::uint16_t line_number, char kind) {
    if (state.listing.listing_skip_next) {
        state.listing.listing_skip_next = 0;
        return;
    }
    if (state.pass_number == 1 || !state.listing.listing_on || (state.macros.in_macro && !state.listing.listing_macros)) return;

    char* const start = state.listing_file.reserve(64);
    char* p = start;
    const std::uint16_t produced = static_cast<std::uint16_t>(state.location_counter - state.line_address);

    // Address column.
    if (kind == LIST_CODE) {
        p = produced == 0 ? put_text(p, "     ") : put_address(p, state.line_address);
    } else if (kind == LIST_MACRO_CALL) {
        p = state.listing.listing_macros ? put_text(p, TEXT_MACRO_MARK.c_str()) : put_address(p, state.line_address);
    } else {
        p = put_text(p, "     ");
    }

    // Code column.
    if (!state.listing.listing_code) {
        *p++ = ' ';
        *p++ = BOX_VERTICAL;
        *p++ = ' ';
    } else {
        *p++ = BOX_VERTICAL;
        if (kind != LIST_CODE) {
            p = put_text(p, "........");
            *p++ = BOX_VERTICAL;
        } else if (!state.conditional.condition_on) {
            p = put_text(p, "  off   ");
            *p++ = BOX_VERTICAL;
        } else {
            std::uint16_t address = state.line_address;
            for (int i = 0; i < 4; ++i) {
                if (i < produced) {
                    std::uint8_t byte = state.object_memory[image_offset(address, state.current_page)];
                    *p++ = HEX_DIGITS[byte >> 4];
                    *p++ = HEX_DIGITS[byte & 0xF];
                    ++address;
                } else {
                    *p++ = ' ';
                    *p++ = ' ';
                }
            }
            *p++ = produced > 4 ? BOX_BRANCH : BOX_VERTICAL;
        }
    }

    // File number and line number.
    p = put_decimal(p, state.file_index, 2);
    *p++ = ':';
    if (state.macros.in_macro) {
        p = put_text(p, "MAKPO");
    } else {
        p = put_decimal(p, line_number, 4);
    }
    *p++ = '\t';
    state.listing_file.commit_reserved(static_cast<std::size_t>(p - start));

    // The text of the line, up to its CR.
    const char* text = state.line_start;
    const char* end = nullptr;
    if (state.source_cursor > text)  // the cursor is already on the next line
        end = static_cast<const char*>(std::memchr(text, '\r', static_cast<std::size_t>(state.source_cursor - text)));
    if (end == nullptr)
        for (end = text; *end != '\r';) ++end;
    std::size_t length = static_cast<std::size_t>(end - text);
    while (length > 0) {
        std::size_t chunk = length < 4096 ? length : 4096;
        std::memcpy(state.listing_file.reserve(chunk), text, chunk);
        state.listing_file.commit_reserved(chunk);
        text += chunk;
        length -= chunk;
    }
    state.listing_file.put('\n');
}

bool close_listing() {
    if (state.listing_file.close()) return true;
    platform::console_system_error(TEXT_LISTING_OPEN_FAILED.view(), state.listing_file.error());
    return false;
}

void write_listing_separator() {
    char* p = state.listing_file.reserve(72);
    std::memset(p, '-', 72);
    state.listing_file.commit_reserved(72);
    state.listing_file.put('\n');
}

}  // namespace orbasm
