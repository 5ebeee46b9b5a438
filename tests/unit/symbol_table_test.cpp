// The symbol table: buckets by the first two characters, definitions and
// references, the unused and crossed marks, '$' and the label errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "platform/console.hpp"
#include "scan/expression.hpp"
#include "scan/symbol_table.hpp"

namespace {

using namespace orbasm;

// Looks the name up as the assembler does (kept alive here): a reference to a
// label as an expression reads it, which also reads '$' and =n; a definition
// or a macro call through lookup_symbol.
struct Lookup {
    SourceText text;
    LookupStatus status;
    std::uint16_t value;
    long consumed;
};

Lookup lookup(const char* name, LookupMode mode, std::uint16_t value, SymbolKind kind = SYMBOL_LABEL) {
    Lookup l{SourceText::of(name), LookupStatus::OK, value, 0};
    state.source_cursor = l.text.begin();
    state.line_start = l.text.begin();
    l.status = mode == LOOKUP_REFER && kind == SYMBOL_LABEL ? resolve_reference(l.value) : lookup_symbol(mode, l.value, kind);
    l.consumed = state.source_cursor - l.text.begin();
    return l;
}

// Captures what the lookups in between report on standard output.
struct Reports {
    Reports() { testing::internal::CaptureStdout(); }
    // The report lines "[t:line] ... (code): message", by code, in order, and
    // the whole text; ends the capture.
    std::vector<int> codes() {
        platform::console_flush();
        text = testing::internal::GetCapturedStdout();
        std::vector<int> out;
        for (std::size_t at = text.find("\n[t:"); at != std::string::npos; at = text.find("\n[t:", at + 1)) {
            const std::size_t open = text.find('(', at);
            if (open == std::string::npos) break;
            out.push_back(std::stoi(text.substr(open + 1)));
        }
        return out;
    }
    std::string text;
};

int bucket_of(const SymbolRecord* wanted) {
    int found = -1;
    state.symbols.for_each([&](int bucket, SymbolRecord& record) {
        if (&record == wanted) found = bucket;
    });
    return found;
}

class SymbolTable : public ::testing::Test {
protected:
    void SetUp() override { unit::start_text(""); }
};

TEST_F(SymbolTable, DefinesAndResolvesNamesCaseSensitively) {
    EXPECT_EQ(lookup("LOOP", LOOKUP_DEFINE, 0x8000).status, LookupStatus::OK);
    EXPECT_EQ(lookup("loop", LOOKUP_DEFINE, 0x9000).status, LookupStatus::OK);
    auto upper = lookup("LOOP+1", LOOKUP_REFER, 0);
    EXPECT_EQ(upper.status, LookupStatus::OK);
    EXPECT_EQ(upper.value, 0x8000);
    EXPECT_EQ(upper.consumed, 4);
    EXPECT_EQ(lookup("loop", LOOKUP_REFER, 0).value, 0x9000);
}

TEST_F(SymbolTable, SixteenCharactersAreSignificant) {
    Reports reports;
    EXPECT_EQ(lookup("ABCDEFGHIJKLMNOPQ1", LOOKUP_DEFINE, 1).status, LookupStatus::OK);
    auto again = lookup("ABCDEFGHIJKLMNOPQ2", LOOKUP_DEFINE, 2);
    EXPECT_EQ(again.status, LookupStatus::FAILED);
    EXPECT_EQ(reports.codes(), std::vector<int>{8});  // the same name
    EXPECT_EQ(state.error_count, 1);
    auto ref = lookup("ABCDEFGHIJKLMNOPXYZ,", LOOKUP_REFER, 0);
    EXPECT_EQ(ref.status, LookupStatus::OK);
    EXPECT_EQ(ref.value, 1);
    EXPECT_EQ(ref.consumed, 19);  // the cursor passes the whole name
}

// The index grows several times over thousands of names; a record held from
// before (as EQU holds its label's over the expression) stays the name's
// record, and every name keeps its value and its place in its chain.
TEST_F(SymbolTable, NamesKeepTheirDataWhileTheIndexGrows) {
    ASSERT_EQ(lookup("held", LOOKUP_DEFINE, 0x4000).status, LookupStatus::OK);
    SymbolRecord* held = state.current_symbol;
    constexpr int NAMES = 5000;
    for (int i = 0; i < NAMES; ++i) {
        const std::string name = "lb" + std::to_string(i);
        ASSERT_EQ(lookup(name.c_str(), LOOKUP_DEFINE, static_cast<std::uint16_t>(i)).status, LookupStatus::OK);
    }
    ASSERT_GE(state.symbols.index_slots(), std::size_t{2 * NAMES});
    held->value = 0x5555;
    EXPECT_EQ(lookup("held", LOOKUP_REFER, 0).value, 0x5555);
    EXPECT_EQ(state.current_symbol, held);
    for (int i = 0; i < NAMES; i += 7) {
        const std::string name = "lb" + std::to_string(i);
        const Lookup l = lookup(name.c_str(), LOOKUP_REFER, 0);
        EXPECT_EQ(l.status, LookupStatus::OK);
        EXPECT_EQ(l.value, i);
    }
    // The "lb" chain holds the names in order of first appearance.
    int n = 0;
    for (SymbolRecord* r = state.symbols.chain(symbol_bucket('l', 'b')); r; r = r->next, ++n)
        ASSERT_EQ(std::string(r->name_tail, strnlen(r->name_tail, NAME_TAIL_SIZE)), std::to_string(n));
    EXPECT_EQ(n, NAMES);
}

// ab23246 and ab41499 have the same index hash (a search over "ab" and a
// number finds them): the second must get a record of its own, and each
// name must find its own record past the other's slot.
TEST_F(SymbolTable, NamesWithTheSameHashStayApart) {
    ASSERT_EQ(lookup("ab23246", LOOKUP_DEFINE, 1).status, LookupStatus::OK);
    SymbolRecord* first = state.current_symbol;
    ASSERT_EQ(lookup("ab41499", LOOKUP_DEFINE, 2).status, LookupStatus::OK);  // no error 8
    SymbolRecord* second = state.current_symbol;
    EXPECT_NE(first, second);
    EXPECT_EQ(state.symbols.size(), 2u);
    EXPECT_EQ(lookup("ab23246", LOOKUP_REFER, 0).value, 1);
    EXPECT_EQ(state.current_symbol, first);
    EXPECT_EQ(lookup("ab41499", LOOKUP_REFER, 0).value, 2);
    EXPECT_EQ(state.current_symbol, second);
    EXPECT_EQ(state.error_count, 0u);
}

TEST_F(SymbolTable, BucketsByFirstTwoCharacters) {
    lookup("X", LOOKUP_DEFINE, 1);
    SymbolRecord* one = state.current_symbol;
    lookup("X1", LOOKUP_DEFINE, 2);
    SymbolRecord* digit = state.current_symbol;
    lookup("X#1", LOOKUP_DEFINE, 3);
    SymbolRecord* hash = state.current_symbol;
    lookup("A$B", LOOKUP_DEFINE, 4);
    SymbolRecord* dollar = state.current_symbol;
    const int row_x = ('X' - 'A') * SYMBOL_BUCKET_COLUMNS;
    EXPECT_EQ(bucket_of(one), row_x + COLUMN_ONE_CHAR);
    EXPECT_EQ(bucket_of(digit), row_x + 1);
    EXPECT_EQ(bucket_of(hash), row_x + COLUMN_HASH);
    EXPECT_EQ(bucket_of(dollar), COLUMN_DOLLAR);
    EXPECT_EQ(bucket_second_char(bucket_of(one)), ' ');
    EXPECT_EQ(bucket_second_char(bucket_of(hash)), '#');
    EXPECT_EQ(bucket_second_char(bucket_of(dollar)), '$');
    EXPECT_STREQ(hash->name_tail, "1");
}

TEST_F(SymbolTable, UnusedUntilReferencedAndReferencedBeforeDefinition) {
    lookup("FIRST", LOOKUP_DEFINE, 300);
    EXPECT_EQ(state.current_symbol->kind, SYMBOL_LABEL | SYMBOL_UNUSED);
    lookup("FIRST", LOOKUP_REFER, 0);
    EXPECT_EQ(state.current_symbol->kind, SYMBOL_LABEL);

    auto forward = lookup("NEXT", LOOKUP_REFER, 0x7777);
    EXPECT_EQ(forward.status, LookupStatus::UNDEFINED);
    EXPECT_EQ(forward.value, 0x7777);  // a new record leaves the value alone
    EXPECT_EQ(state.current_symbol->kind, SYMBOL_UNDEFINED);
    auto again = lookup("NEXT", LOOKUP_REFER, 0x7777);
    EXPECT_EQ(again.status, LookupStatus::UNDEFINED);
    EXPECT_EQ(again.value, 0);
    EXPECT_EQ(lookup("NEXT", LOOKUP_DEFINE, 5, SYMBOL_GLOBAL).status, LookupStatus::OK);
    EXPECT_EQ(state.current_symbol->kind, SYMBOL_GLOBAL);  // no unused bit
}

TEST_F(SymbolTable, PagesOfDefinitionsAndCrossedReferences) {
    state.current_page = 3;
    lookup("LOW", LOOKUP_DEFINE, 0x8000);
    EXPECT_EQ(state.current_symbol->page, PAGE_MAIN);
    lookup("HIGH", LOOKUP_DEFINE, 0xC000);
    SymbolRecord* high = state.current_symbol;
    EXPECT_EQ(high->page, 3);
    state.disp_offset = 0x100;
    lookup("SHIFTED", LOOKUP_DEFINE, 0x9000);
    EXPECT_EQ(state.current_symbol->page, PAGE_DISP);
    state.disp_offset = 0;

    state.current_page = 4;
    state.location_counter = 0x8000;
    lookup("HIGH", LOOKUP_REFER, 0);
    EXPECT_EQ(high->page, 3);  // referenced from below 0xC000: not crossed
    state.location_counter = 0xC100;
    lookup("HIGH", LOOKUP_REFER, 0);
    EXPECT_EQ(high->page, PAGE_CROSSED);
}

TEST_F(SymbolTable, SpecialOperandsAndErrors) {
    state.line_address = 0x1234;
    auto dollar = lookup("$", LOOKUP_REFER, 0);
    EXPECT_EQ(dollar.status, LookupStatus::OK);
    EXPECT_EQ(dollar.value, 0x1234);

    struct {
        const char* text;
        LookupMode mode;
        SymbolKind kind;
        int code;
    } failing[] = {
        {"1ABC", LOOKUP_DEFINE, SYMBOL_LABEL, 5},
        {"=3", LOOKUP_REFER, SYMBOL_LABEL, 14},
        {"h", LOOKUP_DEFINE, SYMBOL_LABEL, 16},
        {"R,", LOOKUP_REFER, SYMBOL_LABEL, 16},
        {"1AB", LOOKUP_REFER, SYMBOL_MACRO, 38},
        {"$", LOOKUP_DEFINE, SYMBOL_LABEL, 5},  // '$' is no label
    };
    for (const auto& f : failing) {
        Reports reports;
        auto l = lookup(f.text, f.mode, 0, f.kind);
        EXPECT_EQ(reports.codes(), std::vector<int>{f.code}) << f.text;
        EXPECT_EQ(l.status, LookupStatus::FAILED) << f.text;
        EXPECT_EQ(l.consumed, 0) << f.text;
    }
    EXPECT_EQ(state.error_count, 6);
    for (const char* accepted : {"P", "M", "Z", "AF", "HL"}) EXPECT_EQ(lookup(accepted, LOOKUP_DEFINE, 1).status, LookupStatus::OK);
}

TEST_F(SymbolTable, MacroParametersInsideAnExpansion) {
    state.macros.in_macro = true;
    state.macros.macro_params[2] = 77;
    state.macros.macro_param_set[2] = 1;
    auto given = lookup("=2", LOOKUP_REFER, 0);
    EXPECT_EQ(given.status, LookupStatus::OK);
    EXPECT_EQ(given.value, 77);
    EXPECT_EQ(given.consumed, 2);
    Reports reports;
    EXPECT_EQ(lookup("=3", LOOKUP_REFER, 0).status, LookupStatus::FAILED);
    EXPECT_EQ(lookup("=X", LOOKUP_REFER, 0).status, LookupStatus::FAILED);
    EXPECT_EQ(reports.codes(), (std::vector<int>{37, 15}));
    EXPECT_NE(reports.text.find("(37): =3 - "), std::string::npos) << reports.text;  // the digit of the parameter
    EXPECT_EQ(state.error_count, 2);
}

TEST_F(SymbolTable, AMacroCallOfALabelIsRefused) {
    lookup("PRINT", LOOKUP_DEFINE, 5);
    Reports reports;
    auto call = lookup("PRINT", LOOKUP_REFER, 0, SYMBOL_MACRO);
    EXPECT_EQ(call.status, LookupStatus::FAILED);
    EXPECT_EQ(reports.codes(), std::vector<int>{17});
    EXPECT_EQ(state.error_count, 1);
    EXPECT_EQ(lookup("UNKNOWN", LOOKUP_REFER, 0, SYMBOL_MACRO).status, LookupStatus::UNDEFINED);
}

}  // namespace
