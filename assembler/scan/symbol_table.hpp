// The symbol table: every label, global label and macro name of the source,
// in 58 x 75 buckets chosen by the first two characters of the name, and
// lookup_symbol, which defines or references the name at the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace orbasm {

enum SymbolKind : std::uint8_t {
    SYMBOL_UNDEFINED = 0,
    SYMBOL_LABEL = 1,
    SYMBOL_MACRO = 2,
    SYMBOL_GLOBAL = 3,
};
inline constexpr std::uint8_t SYMBOL_UNUSED = 0x80;  // bit 7 of kind
inline constexpr std::uint8_t SYMBOL_KIND_MASK = 0x7F;

// Page codes beyond the page numbers 0 to 31.
inline constexpr std::uint8_t PAGE_MAIN = 0xFC;
inline constexpr std::uint8_t PAGE_DISP = 0xFD;
inline constexpr std::uint8_t PAGE_EQU = 0xFE;
inline constexpr std::uint8_t PAGE_CROSSED = 0xFF;

inline constexpr int NAME_TAIL_SIZE = 14;

struct SymbolRecord {
    char name_tail[NAME_TAIL_SIZE];  // from the third character; padded with NULs when shorter than 14
    std::uint8_t kind;               // SymbolKind, plus SYMBOL_UNUSED
    std::uint8_t page;
    SymbolRecord* next;
    std::uint16_t value;
    std::uint16_t bucket;  // where the record's chain starts, for the name index
};

// The buckets: a row for each first character from 'A' to 'z', a column for
// each second character (see the columns below).
inline constexpr int SYMBOL_BUCKET_ROWS = 58;
inline constexpr int SYMBOL_BUCKET_COLUMNS = 75;
inline constexpr int SYMBOL_BUCKETS = SYMBOL_BUCKET_ROWS * SYMBOL_BUCKET_COLUMNS;

// The records in blocks that never move, so that a record's address stays
// valid as the table grows; a record is found by its number through a list
// of blocks short enough to stay in the processor's nearest cache.
class SymbolStore {
public:
    static constexpr std::size_t BLOCK_SIZE = 4096;

    SymbolRecord& operator[](std::size_t n) { return blocks_[n / BLOCK_SIZE][n % BLOCK_SIZE]; }
    std::size_t size() const { return size_; }
    // A new record at the end, with indeterminate contents.
    SymbolRecord& emplace_back() {
        if (size_ == blocks_.size() * BLOCK_SIZE) blocks_.emplace_back(new SymbolRecord[BLOCK_SIZE]);
        const std::size_t n = size_++;
        return (*this)[n];
    }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<SymbolRecord[]>> blocks_;
    std::size_t size_ = 0;
};

// The name of a record as the table keys it: its bucket, and its tail from
// the third character padded with NULs as the records' tails are, so that two
// names compare as two fixed-size blocks; the hash covers both.
struct SymbolKey {
    int bucket;
    char tail[NAME_TAIL_SIZE];
    std::uint32_t hash;
};

// The table: bucket heads (chains in order of first appearance), the last
// record of each chain, the storage that owns the records, and an
// open-addressing index by whole name, so that finding a name does not walk
// a long chain. Only the table itself touches these; the rest of the
// assembler finds, adds and walks records through the operations below.
class SymbolTable {
public:
    SymbolTable() { reset(); }
    // Empties the table, as at the start of a run.
    void reset();
    // The record of the name, or a new undefined record at the end of its
    // bucket's chain (added is set then). The address of a record never
    // changes. (Defined here, with the probe, and always inlined, so that
    // the lookup of every name compiles into one piece.)
    [[gnu::always_inline]] SymbolRecord& find_or_add(const SymbolKey& key, bool& added) {
        std::uint64_t* slot = find_slot(key);
        added = *slot == 0;
        if (!added) return record_of(*slot);
        SymbolRecord& record = store_.emplace_back();
        record = SymbolRecord{};
        record.bucket = static_cast<std::uint16_t>(key.bucket);
        std::memcpy(record.name_tail, key.tail, NAME_TAIL_SIZE);
        SymbolRecord*& last = bucket_tails_[static_cast<std::size_t>(key.bucket)];
        if (last == nullptr)
            buckets_[static_cast<std::size_t>(key.bucket)] = &record;
        else
            last->next = &record;
        last = &record;
        *slot = static_cast<std::uint64_t>(key.hash) << 32 | static_cast<std::uint32_t>(store_.size());
        // The index stays at most half full, so that probes stay short.
        if (store_.size() * 2 > index_.size()) grow_index();
        return record;
    }
    // The records of one bucket, in order of first appearance.
    SymbolRecord* chain(int bucket) const { return buckets_[static_cast<std::size_t>(bucket)]; }
    // Calls visit(bucket, record) for every record in table order: rows by
    // first character, columns by second, records in order of first appearance.
    template <typename Visit>
    void for_each(Visit visit) const {
        for (int bucket = 0; bucket < SYMBOL_BUCKETS; ++bucket)
            for (SymbolRecord* record = chain(bucket); record != nullptr; record = record->next) visit(bucket, *record);
    }
    std::size_t size() const { return store_.size(); }
    // Slots of the name index; it grows to stay at most half full.
    std::size_t index_slots() const { return index_.size(); }

private:
    // An index slot holds the name's hash in its high half and the record's
    // number plus one in its low half (0: empty), so that a probe reads a
    // record only when the hashes agree.
    SymbolRecord& record_of(std::uint64_t slot) { return store_[static_cast<std::uint32_t>(slot) - 1]; }

    // The index slot that holds the name, or the empty slot where it
    // belongs. Two names may share a hash: the probe goes on past a slot
    // whose record has another name.
    std::uint64_t* find_slot(const SymbolKey& key) {
        const std::size_t mask = index_.size() - 1;
        for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = index_[i];
            if (slot == 0) return &index_[i];
            if (static_cast<std::uint32_t>(slot >> 32) == key.hash) {
                const SymbolRecord& record = record_of(slot);
                if (record.bucket == key.bucket && std::memcmp(record.name_tail, key.tail, NAME_TAIL_SIZE) == 0)
                    return &index_[i];
            }
        }
    }

    // An index twice the size, the slots placed anew.
    void grow_index();

    std::array<SymbolRecord*, SYMBOL_BUCKETS> buckets_{};
    std::array<SymbolRecord*, SYMBOL_BUCKETS> bucket_tails_{};
    SymbolStore store_;
    std::vector<std::uint64_t> index_;
};

// Results of lookup_symbol.
enum class LookupStatus : std::uint8_t {
    OK,
    FAILED,     // an error was reported
    UNDEFINED,  // a reference to a name not defined yet
};

// Bucket columns that stand for no character of their own.
inline constexpr int COLUMN_DOLLAR = 13;      // second character '$'
inline constexpr int COLUMN_HASH = 15;        // second character '#'
inline constexpr int COLUMN_ONE_CHAR = 16;    // one-character names

// What lookup_symbol does with the name at the cursor: define it with the
// value and kind given, or refer to it.
enum LookupMode : std::uint8_t {
    LOOKUP_REFER = 0,
    LOOKUP_DEFINE = 1,
};

// Defines or refers to the name at the cursor (a macro call looks up kind
// SYMBOL_MACRO); a byte that cannot begin a name is error 5, or 38 for a
// macro call. The cursor passes the name; current_symbol is its record.
// ('$' and the macro parameters are read by the expressions, not here.)
[[nodiscard]] LookupStatus lookup_symbol(LookupMode mode, std::uint16_t& value, SymbolKind kind);

// A name may begin with any byte from 'A' to 'z', which besides the letters
// and '_' holds '[', '\', ']', '^' and '`'; the characters after the first
// are name characters.
inline constexpr bool is_symbol_first_char(char c) { return c >= 'A' && c <= 'z'; }

// Moves over the label at the cursor exactly as a definition reads it: the
// first character when it may begin a name, then the name characters. The
// loop passes over a line's label with it where it does not define it (pass
// 2, a false branch), so that the statement is read where pass 1 read it.
void skip_label();

// The page that a label defined now at value belongs to: PAGE_MAIN below
// 0xC000, PAGE_DISP under DISP, else the selected page.
std::uint8_t page_of_definition(std::uint16_t value);

// The bucket of the names that begin with first and second; a second
// character that is no name character (the reports use a blank) stands for
// the one-character names.
int symbol_bucket(char first, char second);

// The first two characters of the names in bucket b, as the reports print them
// (a one-character name has a blank as its second character).
char bucket_first_char(int bucket);
char bucket_second_char(int bucket);

}  // namespace orbasm
