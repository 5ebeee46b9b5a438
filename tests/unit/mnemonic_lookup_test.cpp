// The word lookup: every row is found by its word in any letter case, the
// cursor ends just after the word, and words that are no row's are refused
// with the cursor left on them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>

#include "directives/mnemonic_table.hpp"
#include "engine_fixture.hpp"
#include "scan/assembly_state.hpp"

namespace {

using namespace orbasm;

// The row found for the statement, and how far the cursor moved.
struct Found {
    std::uint8_t row;
    std::ptrdiff_t moved;
};

Found find(const std::string& statement) {
    unit::start_text(statement);
    const char* start = state.source_cursor;
    const std::uint8_t row = find_mnemonic();
    return {row, state.source_cursor - start};
}

TEST(MnemonicLookup, EveryRowByItsWordInAnyCase) {
    for (int row = 0; row < MNEMONIC_COUNT; ++row) {
        const std::string upper = MnemonicTable[row].name;
        std::string lower = upper, mixed = upper;
        for (std::size_t i = 0; i < upper.size(); ++i) {
            lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(upper[i])));
            if (i % 2 == 1) mixed[i] = lower[i];
        }
        for (const std::string& word : {upper, lower, mixed})
            for (const char* after : {"", " A", "\tB", ";note"}) {
                const Found found = find(word + after);
                EXPECT_EQ(found.row, row) << word << after;
                EXPECT_EQ(found.moved, static_cast<std::ptrdiff_t>(word.size())) << word << after;
                EXPECT_EQ(state.current_mnemonic, row);
            }
    }
}

TEST(MnemonicLookup, WordsOfNoRowAreRefused) {
    // Too short, too long, a row's word run on by letters, digits or other
    // characters, letters beside the ASCII ones, bytes that clear to letters.
    for (const char* statement : {"L", "LDIRXY", "LDIRX", "OUTIRS", "NOPE", "LD1", "LD,A", "LD(HL)", "LDX A",
                                  "XX", "ZZZZZ", "CP\x80", "L\xC4", "{}", "[D", "@D", "`D", "l\x04", "DEFBB 1"}) {
        const Found found = find(statement);
        EXPECT_EQ(found.row, MNEMONIC_NOT_FOUND) << statement;
        EXPECT_EQ(found.moved, 0) << statement;
        EXPECT_EQ(state.current_mnemonic, MNEMONIC_NOT_FOUND) << statement;
    }
}

}  // namespace
