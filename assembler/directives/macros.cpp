#include "directives/macros.hpp"

#include "driver/assembly_state.hpp"
#include "encode/mnemonic_table.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {

std::int16_t handle_mac() { return handle_unavailable(); }
std::int16_t handle_endm() { return handle_unavailable(); }

// expand_macro_call: a statement word that names a macro, "PRINT 5,6"
std::int16_t expand_macro_call() {
    std::uint16_t macro_number = 0;
    // An unknown name is left to the caller's error 19; a label (17) or a word
    // that does not begin with a letter (38) has been reported by the lookup.
    if (lookup_symbol(0, macro_number, SYMBOL_MACRO) != LOOKUP_OK) return -1;
    // Macro definitions are not available in this build, so no name is a macro yet.
    return -1;
}

}  // namespace orbasm
