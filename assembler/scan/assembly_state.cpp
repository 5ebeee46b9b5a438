/*
 * Defines the shared state and its two resets; the per-pass one leaves symbols, object memory and
 * error count alone, so they carry from pass 1 into pass 2.
 */
#include "scan/assembly_state.hpp"

namespace orbasm {

AssemblyState state;

void init_assembly() {
    state.symbols.reset();
    state.object_memory.assign(OBJECT_MEMORY_SIZE, 0);
    state.error_count = 0;
}

void reset_pass_state() {
    state.line_number = 1;
    state.location_counter = 0;
    state.org_address = 0;
    state.wrapped_since_org = false;
    state.disp_offset = 0;
    state.output.start_address = 0;
    // File 0 is the root text, so it must be loaded before this call.
    state.source_cursor = state.sources.texts[0].begin();
    state.macros.in_macro = false;
    state.macros.macro_count = 0;
    // Restarts the index only; pass 1's recorded names and lengths stay for pass 2.
    state.binary_index = 0;
    state.sources.file_count = 0;
    state.file_index = 0;
    state.listing.listing_macros = true;
    state.listing.listing_on = true;
    state.listing.listing_decimal = true;
    state.listing.listing_code = true;
    state.listing.listing_skip_next = false;
    state.sources.include_depth = 0;
    state.current_page = 0;
    state.output.snapshot_requested = false;
    state.conditional.condition_on = true;
    state.conditional.if_state = IF_OUTSIDE;
}

}  // namespace orbasm
