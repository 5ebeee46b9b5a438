#include "scan/symbol_table.hpp"

#include <bit>
#include <cstring>

#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {
namespace {

// The bucket column of a second character, or -1 when the name has one character.
int column_of(char c2) {
    // Digits take columns 0 to 9 and letters 17 ('A') to 74 ('z'); the gap between '9' and 'A'
    // leaves 13, 15 and 16 free for '$', '#' and one-character names.
    if (is_digit(c2) || is_letter(c2)) return c2 - '0';
    if (c2 == '_') return '_' - '0';
    if (c2 == '#') return COLUMN_HASH;
    if (c2 == '$') return COLUMN_DOLLAR;
    return -1;
}

// The bucket of a first character and a column (-1: a one-character name).
int bucket_index(char first, int column) {
    // The name AB gives 0 * 75 + 18 = 18, and B alone gives 75 + 16 = 91.
    return (first - 'A') * SYMBOL_BUCKET_COLUMNS + (column < 0 ? COLUMN_ONE_CHAR : column);
}

bool is_register_letter(char c) {
    switch (to_upper(c)) {
        case 'A': case 'B': case 'C': case 'D': case 'E': case 'H': case 'L': case 'I': case 'R': return true;
        default: return false;
    }
}


// Marks a symbol of one page that is used from code of another page at 0xC000 or above.
// PAGE_CROSSED replaces the page number and is itself not below PAGE_MAIN, so the mark stays
// through later references.
void check_crossing(SymbolRecord& record) {
    if (record.page < PAGE_MAIN && record.page != state.current_page && state.location_counter >= 0xC000 &&
        state.disp_offset == 0)
        record.page = PAGE_CROSSED;
}

// A definition of the record found or added for the name.
LookupStatus define_record(SymbolRecord& record, bool added, std::uint16_t value, SymbolKind kind) {
    if (added) {
        record.kind = static_cast<std::uint8_t>(kind | SYMBOL_UNUSED);
    } else if (record.kind != SYMBOL_UNDEFINED) {
        report_error(ERROR_LABEL_REDEFINED);
        return LookupStatus::FAILED;
    } else {
        // Referred to before: the name is used already.
        record.kind = kind;
    }
    record.value = value;
    record.page = page_of_definition(value);
    return LookupStatus::OK;
}

// A reference to the record found or added for the name: a label's value,
// or a macro's number for a call.
LookupStatus refer_to_record(SymbolRecord& record, bool added, std::uint16_t& value, SymbolKind kind) {
    if (added) return LookupStatus::UNDEFINED;
    if (record.kind == SYMBOL_UNDEFINED) {
        value = 0;
        return LookupStatus::UNDEFINED;
    }
    if (kind == SYMBOL_MACRO && (record.kind & SYMBOL_KIND_MASK) != SYMBOL_MACRO) {
        report_error(ERROR_NOT_A_MACRO);
        return LookupStatus::FAILED;
    }
    value = record.value;
    record.kind = static_cast<std::uint8_t>(record.kind & ~SYMBOL_UNUSED);
    check_crossing(record);
    return LookupStatus::OK;
}

// The low count bytes of bytes (count at most 8).
std::uint64_t low_bytes(std::uint64_t bytes, std::size_t count) {
    // A shift by 64 bits is undefined, hence the separate case for 8; a count of 3 gives the mask
    // 0xFFFFFF.
    return count >= 8 ? bytes : bytes & ((std::uint64_t{1} << (8 * count)) - 1);
}

// Stores bytes at p, the lowest first, as load_eight reads them.
void store_bytes(char* p, std::uint64_t bytes, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &bytes, count);
    } else {
        for (std::size_t i = 0; i < count; ++i, bytes >>= 8) p[i] = static_cast<char>(bytes & 0xFF);
    }
}

// Reads the tail at text into the key (the name may run on beyond it) and
// returns the end of the whole name. The tail is read as two blocks of eight
// bytes, cut after its last name character.
char* read_name_key(char* text, int bucket, SymbolKey& key) {
    const std::size_t length = count_name_chars(text);
    const std::size_t kept = length < NAME_TAIL_SIZE ? length : NAME_TAIL_SIZE;
    const std::uint64_t first = low_bytes(load_eight(text), kept);
    // The second load happens only when the name reaches past text + 8, so it starts inside the
    // line, where eight bytes may be read.
    const std::uint64_t second = kept > 8 ? low_bytes(load_eight(text + 8), kept - 8) : 0;
    key.bucket = bucket;
    store_bytes(key.tail, first, 8);
    store_bytes(key.tail + 8, second, NAME_TAIL_SIZE - 8);
    // The bucket is below 4350 and fits above bit 48. Equal hashes are allowed, as find_slot
    // compares the names too.
    std::uint64_t h = (first ^ static_cast<std::uint64_t>(bucket) << 48) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ second) * 0xC2B2AE3D27D4EB4Full;
    key.hash = static_cast<std::uint32_t>(h >> 32);
    return text + length;
}

// The first index has room for 512 names before it grows.
constexpr std::size_t INDEX_FIRST_SLOTS = 1024;

}  // namespace

void SymbolTable::reset() {
    buckets_.fill(nullptr);
    bucket_tails_.fill(nullptr);
    store_.clear();
    // The slot count must be a power of two, because probes use size - 1 as a mask.
    index_.assign(INDEX_FIRST_SLOTS, 0);
}

// Slots move whole: each carries its hash, so no record is read, and the names already differ, so
// none is compared. The 513th name takes 1024 slots to 2048.
void SymbolTable::grow_index() {
    std::vector<std::uint64_t> larger(index_.size() * 2, 0);
    const std::size_t mask = larger.size() - 1;
    for (std::uint64_t slot : index_) {
        if (slot == 0) continue;
        std::size_t i = (slot >> 32) & mask;
        while (larger[i] != 0) i = (i + 1) & mask;
        larger[i] = slot;
    }
    index_.swap(larger);
}

void skip_label() {
    if (is_symbol_first_char(*state.source_cursor)) ++state.source_cursor;
    skip_identifier();
}

std::uint8_t page_of_definition(std::uint16_t value) {
    std::uint8_t page = state.current_page;
    // The displacement test comes last because it overrides the others: on page 3, 0xC100 gives 3
    // and 0x8000 gives PAGE_MAIN, but under a displacement both give PAGE_DISP.
    if (value < 0xC000) page = PAGE_MAIN;
    if (state.disp_offset != 0) page = PAGE_DISP;
    return page;
}

int symbol_bucket(char first, char second) { return bucket_index(first, column_of(second)); }

char bucket_first_char(int bucket) { return static_cast<char>('A' + bucket / SYMBOL_BUCKET_COLUMNS); }

char bucket_second_char(int bucket) {
    int column = bucket % SYMBOL_BUCKET_COLUMNS;
    if (column == COLUMN_DOLLAR) return '$';
    if (column == COLUMN_HASH) return '#';
    if (column == COLUMN_ONE_CHAR) return ' ';
    return static_cast<char>('0' + column);
}

LookupStatus lookup_symbol(LookupMode mode, std::uint16_t& value, SymbolKind kind) {
    char* start = state.source_cursor;
    const char c1 = *start;
    if (!is_symbol_first_char(c1)) {
        report_error(kind == SYMBOL_MACRO ? ERROR_COMMAND_FIRST_CHAR : ERROR_LABEL_FIRST_CHAR);
        return LookupStatus::FAILED;
    }

    const int column = column_of(start[1]);
    char* tail = start + 2;
    if (column < 0) {
        if (is_register_letter(c1)) {
            report_error(ERROR_REGISTER_NAME);
            return LookupStatus::FAILED;
        }
        tail = start + 1;
    }
    const int bucket = bucket_index(c1, column);

    SymbolKey key;
    char* const name_end = read_name_key(tail, bucket, key);
    bool added = false;
    SymbolRecord& record = state.symbols.find_or_add(key, added);
    state.current_symbol = &record;
    state.source_cursor = name_end;
    return mode == LOOKUP_DEFINE ? define_record(record, added, value, kind) : refer_to_record(record, added, value, kind);
}

}  // namespace orbasm
