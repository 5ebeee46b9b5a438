#include "listing/listing.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "output/object_memory.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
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

// "00" to "FF", two characters each.
constexpr auto make_hex_pairs() {
    std::array<char, 512> pairs{};
    for (int i = 0; i < 256; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = HEX_DIGITS[i >> 4];
        pairs[static_cast<std::size_t>(2 * i + 1)] = HEX_DIGITS[i & 0xF];
    }
    return pairs;
}
constexpr std::array<char, 512> HEX_PAIRS = make_hex_pairs();

// The decimal fields are written digit pair by digit pair from a table: the
// listing writes three of them on every line.
char* put_two_digits(char* p, unsigned value) {  // value below 100
    std::memcpy(p, &DIGIT_PAIRS[2 * value], 2);
    return p + 2;
}
char* put_four_digits(char* p, unsigned value) {  // value below 10000
    put_two_digits(p, value / 100);
    return put_two_digits(p + 2, value % 100);
}
char* put_five_digits(char* p, unsigned value) {  // value below 100000
    *p = static_cast<char>('0' + value / 10000);
    return put_four_digits(p + 1, value % 10000);
}

char* put_address(char* p, std::uint16_t address) {
    if (state.listing.listing_decimal) return put_five_digits(p, address);
    *p++ = '#';
    for (int shift = 12; shift >= 0; shift -= 4) *p++ = HEX_DIGITS[(address >> shift) & 0xF];
    return p;
}

template <std::size_t N>
char* put_text(char* p, const char (&text)[N]) {  // a literal, without its NUL
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

char* put_bytes(char* p, std::string_view bytes) {
    std::memcpy(p, bytes.data(), bytes.size());
    return p + bytes.size();
}

// The longest part of a listing line before its text: address or macro mark
// (5), code column (10), file number and colon (3), line number or "MAKPO"
// (5), tab.
constexpr std::size_t LINE_HEAD_SIZE = 24;
static_assert(TEXT_MACRO_MARK.view().size() == 5, "the macro mark fills the address column");
static_assert(MAX_SOURCE_FILES <= 100, "file numbers are listed with two digits");

// The listing line's head: address, code column, file number and line number.
char* put_line_head(char* p, std::uint16_t line_number, ListingKind kind) {
    const std::uint16_t produced = static_cast<std::uint16_t>(state.location_counter - state.line_address);

    // Address column.
    if (kind == LIST_CODE) {
        p = produced == 0 ? put_text(p, "     ") : put_address(p, state.line_address);
    } else if (kind == LIST_MACRO_CALL) {
        p = state.listing.listing_macros ? put_bytes(p, TEXT_MACRO_MARK.view()) : put_address(p, state.line_address);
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
            // Up to four bytes as hexadecimal pairs, blanks for the rest.
            std::memset(p, ' ', 8);
            const int shown = produced < 4 ? produced : 4;
            std::uint16_t address = state.line_address;
            for (int i = 0; i < shown; ++i, ++address)
                std::memcpy(p + 2 * i, &HEX_PAIRS[2 * state.object_memory[image_offset(address, state.current_page)]], 2);
            p += 8;
            *p++ = produced > 4 ? BOX_BRANCH : BOX_VERTICAL;
        }
    }

    // File number and line number (at least four digits).
    p = put_two_digits(p, state.file_index);
    *p++ = ':';
    if (state.macros.in_macro) {
        p = put_text(p, "MAKPO");
    } else {
        p = line_number < 10000 ? put_four_digits(p, line_number) : put_five_digits(p, line_number);
    }
    *p++ = '\t';
    return p;
}

// The length of the text of the line at text, up to its CR: a line is
// listed just after the move to the next line has passed that CR.
std::size_t text_length(const char* text) {
    const char* end = state.line_end;
    if (end == nullptr || end < text)
        for (end = text; *end != '\r';) ++end;
    return static_cast<std::size_t>(end - text);
}

}  // namespace

void write_listing_line(std::uint16_t line_number, ListingKind kind) {
    if (state.listing.listing_skip_next) {
        state.listing.listing_skip_next = false;
        return;
    }
    if (state.pass_number == 1 || !state.listing.listing_on || (state.macros.in_macro && !state.listing.listing_macros)) return;

    platform::TextStream& listing = state.listing_file;
    const char* text = state.line_start;
    std::size_t length = text_length(text);

    // A line that fits the stream's buffer is built there in one piece: head,
    // text, CR LF. A longer text follows its head in pieces.
    if (LINE_HEAD_SIZE + length + 2 <= platform::TextStream::BUFFER_SIZE) {
        char* const start = listing.reserve(LINE_HEAD_SIZE + length + 2);
        char* p = put_line_head(start, line_number, kind);
        std::memcpy(p, text, length);
        p += length;
        *p++ = '\r';
        *p++ = '\n';
        listing.commit_reserved(static_cast<std::size_t>(p - start));
        return;
    }
    char* const start = listing.reserve(LINE_HEAD_SIZE);
    listing.commit_reserved(static_cast<std::size_t>(put_line_head(start, line_number, kind) - start));
    while (length > 0) {
        std::size_t chunk = length < 4096 ? length : 4096;
        std::memcpy(listing.reserve(chunk), text, chunk);
        listing.commit_reserved(chunk);
        text += chunk;
        length -= chunk;
    }
    listing.put('\n');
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
