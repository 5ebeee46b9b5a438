#include "encode/loads.hpp"

#include "encode/operand_forms.hpp"
#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"

namespace orbasm {
namespace {

// The pair whose two letters stand at p, whatever follows them; AF is no
// pair of LD.
RegisterPair load_pair_at(const char* p) {
    const RegisterPair pair = register_pair(p);
    return pair == PAIR_AF ? PAIR_NONE : pair;
}

RegisterPair pair_at_cursor() { return load_pair_at(state.source_cursor); }

// The address or value at the cursor, emitted as a word.
void emit_word_operand() {
    std::uint16_t value = 0;
    if (evaluate_operand(value) != 0) return;
    emit_word(value);
}

// LD A,(...): the memory source of A, the cursor on the '('.
void load_a_from_memory() {
    char* bracket = state.source_cursor;
    ++state.source_cursor;
    skip_blanks();
    const RegisterPair pair = standalone_pair(state.source_cursor);
    if (pair == PAIR_BC || pair == PAIR_DE || pair == PAIR_HL || pair == PAIR_IX || pair == PAIR_IY) {
        if (pair == PAIR_IX || pair == PAIR_IY) {
            state.source_cursor = bracket;
            return encode_r8_operand(0x78);  // LD A,(IX+d) / LD A,(IY+d)
        }
        if (close_register_bracket() != 0) return;
        emit_byte(pair == PAIR_BC ? 0x0A : pair == PAIR_DE ? 0x1A : 0x7E);
        return;
    }
    // LD A,(nn); the closing ')' is not required.
    std::uint16_t address = 0;
    if (evaluate_operand(address) != 0) return;
    emit_byte(0x3A);
    emit_word(address);
}

// LD r,s with a one-letter destination (its letter upper-cased, the cursor after it).
void load_single(char destination) {
    if (skip_blanks() != ',') {
        report_error(ERROR_NO_SEPARATOR);
        return;
    }
    ++state.source_cursor;
    skip_blanks();
    const char* source = state.source_cursor;
    const char first = to_upper(source[0]);
    const bool lone_letter = !is_end_char(first) && is_end_char(source[1]);
    if (destination == 'I' || destination == 'R') {
        if (first != 'A' || !lone_letter) {
            report_operand_error();
            return;
        }
        emit_byte(PREFIX_ED);
        emit_byte(destination == 'I' ? 0x47 : 0x4F);
        return;
    }
    if (destination == 'A' && lone_letter && (first == 'I' || first == 'R')) {
        emit_byte(PREFIX_ED);
        emit_byte(first == 'I' ? 0x57 : 0x5F);
        return;
    }
    const std::uint8_t code = register_code(destination);
    if (code == NO_REGISTER) {
        report_error(ERROR_BAD_OPERAND);
        return;
    }
    if (destination == 'A' && first == '(') return load_a_from_memory();
    // LD r,r', LD r,n, LD r,(HL), LD r,(IX+d), LD r,(IY+d).
    return encode_r8_operand(static_cast<std::uint8_t>(0x40 + 8 * code));
}

// LD pair,s (name at the pair's two letters, the cursor on the second).
void load_pair(const char* name) {
    ++state.source_cursor;
    if (skip_blanks() != ',') {
        report_error(ERROR_NO_SEPARATOR);
        return;
    }
    ++state.source_cursor;
    skip_blanks();
    const RegisterPair pair = load_pair_at(name);
    if (pair == PAIR_NONE) {
        report_error(ERROR_BAD_OPERAND);
        return;
    }
    const bool from_memory = *state.source_cursor == '(';
    if (pair == PAIR_SP) {
        if (from_memory) {
            emit_byte(PREFIX_ED);
            emit_byte(0x7B);  // LD SP,(nn)
        } else {
            const RegisterPair source = pair_at_cursor();
            if (source == PAIR_HL || source == PAIR_IX || source == PAIR_IY) {
                // Not a name that begins with the pair: LD SP,HLX is no LD SP,nn.
                if (standalone_pair(state.source_cursor) == PAIR_NONE) {
                    report_operand_error();
                    return;
                }
                if (source != PAIR_HL) emit_byte(index_prefix(source));
                emit_byte(0xF9);  // LD SP,HL / LD SP,IX / LD SP,IY
                return;
            }
            emit_byte(0x31);  // LD SP,nn
        }
    } else {
        if (pair == PAIR_IX || pair == PAIR_IY) emit_byte(index_prefix(pair));
        if (from_memory) {
            // HL (and IX, IY) load from memory with the one-byte opcode 2A.
            if (pair == PAIR_BC || pair == PAIR_DE) emit_byte(PREFIX_ED);
            emit_byte(pair == PAIR_BC ? 0x4B : pair == PAIR_DE ? 0x5B : 0x2A);
        } else {
            emit_byte(pair == PAIR_BC ? 0x01 : pair == PAIR_DE ? 0x11 : 0x21);
        }
    }
    if (from_memory) {
        ++state.source_cursor;
        skip_blanks();
    }
    // No ')' is required after a memory operand.
    return emit_word_operand();
}

// LD (BC),A and LD (DE),A: the cursor on the pair's letters.
void store_a_through(RegisterPair pair) {
    emit_byte(pair == PAIR_BC ? 0x02 : 0x12);
    if (close_register_bracket() != 0) return;
    if (reach_second_operand() != 0) return;
    // Only A is stored through (BC) and (DE).
    if (to_upper(state.source_cursor[0]) != 'A' || !is_end_char(state.source_cursor[1])) report_error(ERROR_BAD_OPERAND);
}

// LD (HL),r and LD (HL),n: the cursor on the letters HL.
void store_through_hl() {
    if (close_register_bracket() != 0) return;
    if (reach_second_operand() != 0) return;
    if (*state.source_cursor == '(') {
        report_error(ERROR_BAD_OPERAND);
        return;
    }
    encode_r8_operand(0x70);
}

// LD (IX+d),r and LD (IX+d),n, and the same with IY: the cursor on the
// pair's letters.
void store_indexed(RegisterPair pair) {
    emit_byte(index_prefix(pair));
    state.source_cursor += 2;
    if (parse_index_displacement(state.index_displacement) != 0) {
        report_error(ERROR_BAD_INDEX_ADDRESSING);
        return;
    }
    if (reach_second_operand() != 0) return;
    if (*state.source_cursor == '(') {
        report_error(ERROR_BAD_OPERAND);
        return;
    }
    // The displacement goes between the opcode and an immediate byte.
    state.displacement_pending = true;
    encode_r8_operand(0x70);
    state.displacement_pending = false;
}

// LD (nn),A and LD (nn),pair: the cursor on the address.
void store_to_address() {
    std::uint16_t address = 0;
    if (evaluate_operand(address) != 0) return;
    // Pass 1 has not read the expression, so the ')' can be looked for only now.
    if (state.pass_number == 2 && skip_blanks() != ')') {
        report_error(ERROR_NO_CLOSING_BRACKET);
        return;
    }
    if (reach_second_operand() != 0) return;
    const char* source = state.source_cursor;
    if (to_upper(source[0]) == 'A' && is_end_char(source[1])) {
        emit_byte(0x32);
        emit_word(address);
        return;
    }
    if (is_end_char(source[0]) || is_end_char(source[1]) || !is_end_char(source[2])) {
        report_operand_error();
        return;
    }
    switch (load_pair_at(source)) {
        case PAIR_BC: emit_byte(PREFIX_ED); emit_byte(0x43); break;
        case PAIR_DE: emit_byte(PREFIX_ED); emit_byte(0x53); break;
        case PAIR_SP: emit_byte(PREFIX_ED); emit_byte(0x73); break;
        case PAIR_HL: emit_byte(0x22); break;
        case PAIR_IX: emit_byte(PREFIX_IX); emit_byte(0x22); break;
        case PAIR_IY: emit_byte(PREFIX_IY); emit_byte(0x22); break;
        default: report_error(ERROR_BAD_OPERAND); return;
    }
    emit_word(address);
}

// LD (...),s: the cursor on the '(' of the destination.
void load_to_memory() {
    ++state.source_cursor;
    skip_blanks();
    const RegisterPair pair = standalone_pair(state.source_cursor);
    switch (pair) {
        case PAIR_BC:
        case PAIR_DE: return store_a_through(pair);
        case PAIR_HL: return store_through_hl();
        case PAIR_IX:
        case PAIR_IY: return store_indexed(pair);
        // SP and AF are stored from, never through; a name is an address (BCD).
        default: return store_to_address();
    }
}

}  // namespace

// handle_ld: LD dst,src — every 8-bit, 16-bit, I/R and memory load, "LD A,(IX+5)"
void handle_ld() {
    if (skip_blanks() == '(') return load_to_memory();
    const char first = to_upper(*state.source_cursor);
    if (!is_name_char(first)) {
        report_operand_error();
        return;
    }
    ++state.source_cursor;
    if (is_name_char(*state.source_cursor)) return load_pair(state.source_cursor - 1);
    return load_single(first);
}

}  // namespace orbasm
