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

}  // namespace orbasm
