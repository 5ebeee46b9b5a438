#include "directives/mnemonic_table.hpp"

#include <cstddef>
#include <iterator>

#include "directives/conditional.hpp"
#include "directives/data.hpp"
#include "directives/macros.hpp"
#include "directives/placement.hpp"
#include "directives/time_stamp.hpp"
#include "encode/arithmetic.hpp"
#include "encode/bit_shift.hpp"
#include "encode/implied.hpp"
#include "encode/jumps.hpp"
#include "encode/loads.hpp"
#include "encode/operand_forms.hpp"
#include "encode/stack_io.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"

namespace orbasm {

// Columns: word, base opcode (or directive marker), second opcode, handler.
// The second opcode is that of the row's other form: the conditional form of
// a jump (plus the condition field) or the 16-bit form of the arithmetic
// (plus the pair field); 0 where there is none. The rows stand in groups by
// first letter for the reader; the lookup relies on no order.
constexpr MnemonicEntry MnemonicTable[] = {
    // A
    {"ADD", 0x80, 0x09, handle_add},             // 0 second: ADD HL,ss
    {"AND", 0xA0, 0x00, handle_alu},             // 1
    {"ADC", 0x88, 0x4A, handle_adc_sbc},         // 2 second: ED, ADC HL,ss
    // B
    {"BIT", 0x40, 0x00, handle_bit},             // 3
    // C
    {"CALL", 0xCD, 0xC4, handle_call},           // 4 second: CALL cc,nn
    {"CP", 0xB8, 0x00, handle_alu},              // 5
    {"CPL", 0x2F, 0x00, handle_implied},         // 6
    {"CCF", 0x3F, 0x00, handle_implied},         // 7
    {"CPD", 0xA9, 0x00, handle_ed_implied},      // 8
    {"CPDR", 0xB9, 0x00, handle_ed_implied},     // 9
    {"CPI", 0xA1, 0x00, handle_ed_implied},      // 10
    {"CPIR", 0xB1, 0x00, handle_ed_implied},     // 11
    // D
    {"DEC", 0x05, 0x0B, handle_inc_dec},         // 12 second: DEC ss
    {"DISP", 0x00, 0x00, handle_disp},           // 13
    {"DJNZ", 0x10, 0x00, handle_djnz},           // 14
    {"DEFB", 0x00, 0x00, handle_defb},           // 15
    {"DEFW", 0x00, 0x00, handle_defw},           // 16
    {"DEFM", 0x00, 0x00, handle_defm},           // 17
    {"DEFR", 0x00, 0x00, handle_defr},           // 18
    {"DEFS", 0x00, 0x00, handle_defs},           // 19
    {"DI", 0xF3, 0x00, handle_implied},          // 20
    {"DAA", 0x27, 0x00, handle_implied},         // 21
    // E
    {"EQU", 0x00, 0x00, handle_equ},             // 22
    {"EX", 0x00, 0x00, handle_ex},               // 23
    {"EXX", 0xD9, 0x00, handle_implied},         // 24
    {"EI", 0xFB, 0x00, handle_implied},          // 25
    {"ELSE", MARKER_ELSE, 0x00, handle_else},    // 26
    {"ENDIF", MARKER_ENDIF, 0x00, handle_endif}, // 27
    {"ENDD", 0x00, 0x00, handle_endd},           // 28
    {"ENDM", MARKER_ENDM, 0x00, handle_endm},    // 29
    {"ENT", 0x00, 0x00, handle_ent},             // 30
    // H
    {"HALT", 0x76, 0x00, handle_implied},        // 31
    // I
    {"INC", 0x04, 0x03, handle_inc_dec},         // 32 second: INC ss
    {"IN", 0xDB, 0x00, handle_in},               // 33
    {"IM", 0x46, 0x00, handle_im},               // 34
    {"IND", 0xAA, 0x00, handle_ed_implied},      // 35
    {"INDR", 0xBA, 0x00, handle_ed_implied},     // 36
    {"INF", 0x70, 0x00, handle_ed_implied},      // 37 undocumented: input from (C), flags only
    {"INI", 0xA2, 0x00, handle_ed_implied},      // 38
    {"INIR", 0xB2, 0x00, handle_ed_implied},     // 39
    {"IF", MARKER_IF, 0x00, handle_if},          // 40
    // J
    {"JR", 0x18, 0x20, handle_jr},               // 41 second: JR cc,e
    {"JP", 0xC3, 0xC2, handle_jp},               // 42 second: JP cc,nn
    // L
    {"LD", 0x40, 0x00, handle_ld},               // 43
    {"LDIR", 0xB0, 0x00, handle_ed_implied},     // 44
    {"LDDR", 0xB8, 0x00, handle_ed_implied},     // 45
    {"LDI", 0xA0, 0x00, handle_ed_implied},      // 46
    {"LDD", 0xA8, 0x00, handle_ed_implied},      // 47
    // M
    {"MAC", MARKER_MAC, 0x00, handle_mac},       // 48
    // N
    {"NEG", 0x44, 0x00, handle_ed_implied},      // 49
    {"NOP", 0x00, 0x00, handle_implied},         // 50
    // O
    {"OR", 0xB0, 0x00, handle_alu},              // 51
    {"OUT", 0xD3, 0x00, handle_out},             // 52
    {"ORG", 0x00, 0x00, handle_org},             // 53
    {"OTDR", 0xBB, 0x00, handle_ed_implied},     // 54
    {"OTIR", 0xB3, 0x00, handle_ed_implied},     // 55
    {"OUTD", 0xAB, 0x00, handle_ed_implied},     // 56
    {"OUTI", 0xA3, 0x00, handle_ed_implied},     // 57
    // P
    {"POP", 0xC1, 0x00, handle_push_pop},        // 58
    {"PUSH", 0xC5, 0x00, handle_push_pop},       // 59
    // R
    {"RET", 0xC9, 0xC0, handle_ret},             // 60 second: RET cc
    {"RL", 0x10, 0x00, handle_shift},            // 61
    {"RLA", 0x17, 0x00, handle_implied},         // 62
    {"RLC", 0x00, 0x00, handle_shift},           // 63
    {"RLCA", 0x07, 0x00, handle_implied},        // 64
    {"RR", 0x18, 0x00, handle_shift},            // 65
    {"RRA", 0x1F, 0x00, handle_implied},         // 66
    {"RRC", 0x08, 0x00, handle_shift},           // 67
    {"RRCA", 0x0F, 0x00, handle_implied},        // 68
    {"RES", 0x80, 0x00, handle_bit},             // 69
    {"RST", 0xC7, 0x00, handle_rst},             // 70
    {"RLD", 0x6F, 0x00, handle_ed_implied},      // 71
    {"RRD", 0x67, 0x00, handle_ed_implied},      // 72
    {"RETI", 0x4D, 0x00, handle_ed_implied},     // 73
    {"RETN", 0x45, 0x00, handle_ed_implied},     // 74
    // S
    {"SUB", 0x90, 0x00, handle_alu},             // 75
    {"SBC", 0x98, 0x42, handle_adc_sbc},         // 76 second: ED, SBC HL,ss
    {"SCF", 0x37, 0x00, handle_implied},         // 77
    {"SET", 0xC0, 0x00, handle_bit},             // 78
    {"SLA", 0x20, 0x00, handle_shift},           // 79
    {"SRA", 0x28, 0x00, handle_shift},           // 80
    {"SRL", 0x38, 0x00, handle_shift},           // 81
    {"SLI", 0x30, 0x00, handle_shift},           // 82 undocumented: shift left, 1 into bit 0
    // T
    {"TIME", 0x00, 0x00, handle_time},           // 83
    // X
    {"XOR", 0xA8, 0x00, handle_alu},             // 84
};
static_assert(std::size(MnemonicTable) == MNEMONIC_COUNT);

namespace {

// A word packed into a number, one upper-case letter a byte with the first
// letter lowest, as find_mnemonic reads it from the source: the word is then
// found with one probe of the index and one comparison of two numbers, and a
// name matches only the whole word.
constexpr std::uint64_t pack_name(const char* name) {
    std::uint64_t key = 0;
    for (int i = 0; name[i] != '\0'; ++i) key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    return key;
}

constexpr int WORD_SLOT_BITS = 10;
constexpr std::size_t WORD_SLOTS = std::size_t{1} << WORD_SLOT_BITS;

constexpr std::size_t word_slot(std::uint64_t key, std::uint64_t multiplier) {
    return static_cast<std::size_t>((key * multiplier) >> (64 - WORD_SLOT_BITS));
}

// A perfect hash: every word has a slot of its own, so that the lookup
// compares the word with one key and walks no probe sequence.
struct WordIndex {
    std::uint64_t multiplier = 0;
    std::uint64_t keys[WORD_SLOTS]{};  // 0: no word
    std::uint8_t rows[WORD_SLOTS]{};
    StatementOpcodes opcodes[WORD_SLOTS]{};  // the row's, stored beside it for the lookup
};

// The index of every row by its packed word, built by the compiler: it tries
// multipliers until one gives every word a slot of its own. A row whose word
// is not two to five upper-case letters, or a word that stands in two rows,
// stops the build: the lookup could never reach such a row.
consteval WordIndex build_word_index() {
    std::uint64_t keys[MNEMONIC_COUNT]{};
    for (int row = 0; row < MNEMONIC_COUNT; ++row) {
        const char* name = MnemonicTable[row].name;
        int length = 0;
        while (name[length] != '\0') {
            if (name[length] < 'A' || name[length] > 'Z') throw "a mnemonic is upper-case letters only";
            ++length;
        }
        if (length < 2 || length > 5) throw "a mnemonic has two to five letters";
        keys[row] = pack_name(name);
        for (int other = 0; other < row; ++other)
            if (keys[other] == keys[row]) throw "a mnemonic stands in two rows";
    }
    for (std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;; multiplier += 0x5851F42D4C957F2Eull) {
        WordIndex index{};
        index.multiplier = multiplier | 1;
        bool collision = false;
        for (int row = 0; row < MNEMONIC_COUNT && !collision; ++row) {
            const std::size_t slot = word_slot(keys[row], index.multiplier);
            collision = index.keys[slot] != 0;
            index.keys[slot] = keys[row];
            index.rows[slot] = static_cast<std::uint8_t>(row);
            index.opcodes[slot] = {MnemonicTable[row].base_opcode, MnemonicTable[row].second_opcode};
        }
        if (!collision) return index;
    }
}

constexpr WordIndex word_index = build_word_index();

}  // namespace

std::uint8_t find_mnemonic() {
    const char* word = state.source_cursor;
    state.current_mnemonic = MNEMONIC_NOT_FOUND;
    // Names are two to five letters; the word must end at an end character.
    // The first eight bytes are read at once: clearing bit 5 of an ASCII
    // letter gives its upper case, and the word's length is the number of
    // letters before the first byte that is none.
    const std::uint64_t upper = load_eight(word) & CASE_FOLD_MASK;
    const std::uint64_t not_letters = ~upper_letter_bits(upper) & BYTE_HIGH_BITS;
    const std::size_t length = not_letters == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(not_letters) / 8);
    if (length < 2 || length > 5 || !is_end_char(word[length])) return MNEMONIC_NOT_FOUND;
    const std::uint64_t key = upper & ((std::uint64_t{1} << (8 * length)) - 1);
    const std::size_t slot = word_slot(key, word_index.multiplier);
    if (word_index.keys[slot] != key) return MNEMONIC_NOT_FOUND;
    const std::uint8_t row = word_index.rows[slot];
    state.current_mnemonic = row;
    state.opcodes = word_index.opcodes[slot];
    state.source_cursor = const_cast<char*>(word + length);
    return row;
}

}  // namespace orbasm
