// The reports on the symbol table at the end of a run: the table of defined
// names in the listing, the warnings about names spelled like registers or
// conditions, and the list of names used but never defined.
#pragma once

namespace orbasm {

void report_symbol_table();
void report_register_named_labels();
void report_undefined_symbols();
// Warns about every letter-case variant of the two-character name f s (s is
// the blank of one-character names).
void check_register_name(char first, char second);

// Calls visit(bucket, record) for every record in table order: rows by first
// character, columns by second, records in order of first appearance.
template <typename Visit>
void for_each_symbol(Visit visit);

}  // namespace orbasm

#include "driver/assembly_state.hpp"

template <typename Visit>
void orbasm::for_each_symbol(Visit visit) {
    for (int bucket = 0; bucket < SYMBOL_BUCKETS; ++bucket)
        for (SymbolRecord* record = state.symbols.buckets[static_cast<std::size_t>(bucket)]; record != nullptr;
             record = record->next)
            visit(bucket, *record);
}
