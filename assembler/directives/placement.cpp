#include "directives/placement.hpp"

#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {

// handle_org: ORG nn — a new assembly address and, in pass 2, a new code block, "ORG #8000"
void handle_org() {
    // The pass is taken before the forced evaluation sets it to 2 for a moment.
    const bool second_pass = state.pass_number == 2;
    if (second_pass && state.block_count != -1) {
        CodeBlock& open = state.code_blocks[static_cast<std::size_t>(state.block_count)];
        open.length = block_length_to_counter(open.start);
    }
    std::uint16_t value = 0;
    if (evaluate_forced_operand(value) != 0) return;
    // The code block table is full: a 65th block has nowhere to go.
    if (second_pass && state.block_count + 1 >= MAX_CODE_BLOCKS) fatal_error(ERROR_OUT_OF_MEMORY);

    state.line_address = value;
    state.location_counter = value;
    state.org_address = value;
    state.disp_offset = 0;
    // The address space starts afresh: only running past 0xFFFF after this ORG counts.
    state.wrapped_since_org = false;
    if (second_pass) {
        ++state.block_count;
        state.code_blocks[static_cast<std::size_t>(state.block_count)] = {value, state.current_page, 0};
    }
}

// handle_disp: DISP nn — the following code runs at nn, though it is stored here, "DISP #6000"
void handle_disp() {
    std::uint16_t value = 0;
    if (evaluate_forced_operand(value) != 0) return;
    state.disp_offset = static_cast<std::uint16_t>(value - state.line_address);
}

// handle_endd: ENDD — the end of a displaced region, "ENDD"
void handle_endd() {
    state.disp_offset = 0;
}

// handle_ent: ENT nn — the start address of the program, "ENT START"
void handle_ent() {
    // Computed in pass 2 only, so it may name a label defined further down.
    if (state.pass_number == 1) return;
    skip_blanks();
    std::uint16_t value = 0;
    const EvalStatus status = evaluate_expression(value);
    if (status == EvalStatus::BAD || status == EvalStatus::FAILED) return;
    if (status == EvalStatus::UNDEFINED) {
        report_error(ERROR_LABEL_UNDEFINED);
        return;
    }
    // ENT 0 gives no start address, so a later ENT is still accepted.
    if (state.output.start_address != 0) {
        report_error(ERROR_SECOND_ENT);
        return;
    }
    state.output.start_address = value;
}

// handle_equ: LABEL EQU nn — the line's label takes the value nn instead of $, "SCREEN EQU #4000"
void handle_equ() {
    // The value was fixed in pass 1; labels are not defined again in pass 2.
    if (state.pass_number == 2) return;
    skip_blanks();
    const char first = *state.line_start;
    if (!is_letter(first) && first != '_') {
        report_error(ERROR_NO_LABEL);
        return;
    }
    // When the line's label could not be defined (it existed already, say),
    // current_symbol is some other record, which must stay as it is.
    SymbolRecord* record = state.label_defined ? state.current_symbol : nullptr;
    std::uint16_t value = 0;
    state.dollar_read = false;
    const EvalStatus status = evaluate_forced(value);
    if (status == EvalStatus::UNDEFINED) {
        report_error(ERROR_DEFINED_LATER);
        return;
    }
    if (status != EvalStatus::OK) return;
    if (record != nullptr) {
        record->page = PAGE_EQU;
        record->value = value;
        // Pass 2 checks the line's address only when the value was made from it.
        state.label_road.steps.back().kind = state.dollar_read ? STEP_EQU_DOLLAR : STEP_NAME;
    }
}

}  // namespace orbasm
