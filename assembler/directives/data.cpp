#include "directives/data.hpp"

#include "output/object_memory.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/expression.hpp"

namespace orbasm {
namespace {

// Moves past the rest of an operand and the comma after it (and the blanks
// after that): 0 at the next operand, 1 at the end of the statement. A
// character constant is stepped over whole, so that the comma in "," is not
// taken for a separator: pass 1, which does not read the expressions, must
// find the same operands as pass 2.
std::int16_t next_data_operand() {
    char* p = state.source_cursor;
    while (*p != ',' && *p != '\r' && *p != ';') {
        if (*p == '"' && static_cast<unsigned char>(p[1]) >= 0x20 && p[2] == '"')
            p += 3;
        else
            ++p;
    }
    state.source_cursor = p;
    return skip_to_next_operand();
}

}  // namespace

void seed_random(std::uint32_t seed) { state.random_state = seed; }

std::uint16_t draw_random() {
    state.random_state = state.random_state * 214013u + 2531011u;
    return static_cast<std::uint16_t>((state.random_state >> 16) & 0x7FFF);
}

std::uint8_t random_below(std::uint8_t n) { return static_cast<std::uint8_t>(draw_random() % n); }

// handle_defb: DEFB n,... — bytes, "?" for a random one, "DEFB 1,#FF,-1,"A",?"
void handle_defb() {
    skip_blanks();
    for (;;) {
        if (is_end_char(*state.source_cursor)) return;
        std::uint8_t byte;
        if (*state.source_cursor == '?') {
            byte = static_cast<std::uint8_t>(draw_random() & 0xFF);
        } else {
            std::uint16_t value = 0;
            if (evaluate_operand(value) != 0) return;
            // Read as signed, so -128..-1 are bytes too (and 65535 is -1).
            const auto signed_value = static_cast<std::int16_t>(value);
            if (signed_value < -128 || signed_value > 255) {
                report_error(ERROR_BYTE_EXPECTED);
                return;
            }
            byte = static_cast<std::uint8_t>(value & 0xFF);
        }
        emit_byte(byte);
        next_data_operand();
    }
}

// handle_defw: DEFW nn,... — words, low byte first, "?" for a random one, "DEFW START,#4000,?"
void handle_defw() {
    skip_blanks();
    for (;;) {
        if (is_end_char(*state.source_cursor)) return;
        std::uint16_t value = 0;
        if (*state.source_cursor == '?')
            value = draw_random();
        else if (evaluate_operand(value) != 0)
            return;
        emit_word(value);
        next_data_operand();
    }
}

// handle_defm: DEFM "text" — the bytes of the string as they stand in the source, "DEFM "Hello""
void handle_defm() {
    const char c = skip_blanks();
    if (c != '"') {
        report_error(is_end_char(c) ? ERROR_MISSING_OPERAND : ERROR_BAD_STRING);
        return;
    }
    char* p = state.source_cursor + 1;
    for (; *p != '"'; ++p) {
        if (*p == '\r') {
            state.source_cursor = p;
            report_error(ERROR_BAD_STRING);
            return;
        }
        emit_byte(static_cast<std::uint8_t>(*p));
    }
    state.source_cursor = p + 1;
}

// handle_defs: DEFS n[,fill] — n equal bytes (0 unless a fill is given), "DEFS 256,#FF"
void handle_defs() {
    std::uint16_t count = 0;
    if (evaluate_forced_operand(count) != 0) return;
    std::uint16_t fill = 0;
    if (skip_to_next_operand() == 0) {
        // Computed in pass 2 only: it does not change the size of the line.
        std::uint16_t value = 0;
        if (evaluate_expression(value) != EvalStatus::BAD) {
            if (value > 255) report_error(ERROR_BYTE_EXPECTED);
            fill = value;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) emit_byte(static_cast<std::uint8_t>(fill & 0xFF));
}

// handle_defr: DEFR n — n bytes that look like Z80 code, "DEFR 200"
void handle_defr() {
    std::uint16_t count = 0;
    if (evaluate_forced_operand(count) != 0) return;
    // Seeded from its own address, DEFR gives the same bytes whatever drew
    // from the generator before it.
    seed_random(state.location_counter);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t index = state.defr_index & (DefrTemplate.size() - 1);
        const std::uint8_t t = DefrTemplate[index];
        std::uint8_t byte = t;
        if (t == DEFR_SMALL) {
            byte = random_below(17);
        } else if (t == DEFR_BYTE) {
            byte = random_below(255);
        } else if (t == DEFR_ADDRESS) {
            // 0x40 to 0xFE without 0x81 to 0xC0.
            const std::uint8_t r = static_cast<std::uint8_t>(0x40 + random_below(127));
            byte = r <= 0x80 ? r : static_cast<std::uint8_t>(r + 0x40);
        }
        emit_byte(byte);
        // After a fragment's last byte DEFR goes on at the start of a random fragment.
        if ((index & (DEFR_FRAGMENT_SIZE - 1)) == DEFR_FRAGMENT_SIZE - 1)
            state.defr_index = static_cast<std::uint16_t>(random_below(DEFR_FRAGMENTS) * DEFR_FRAGMENT_SIZE);
        else
            state.defr_index = static_cast<std::uint16_t>(index + 1);
    }
}

}  // namespace orbasm
