// Operand forms shared by the instruction handlers: the prefix bytes, the
// register letters and pairs, the index prefix, the condition names, the
// index displacement of (IX+d) and (IY+d), and the encoders of the 8-bit
// operand of the arithmetic, INC/DEC, LD and CB families.
#pragma once

#include <cstdint>
#include <iterator>

#include "scan/cursor.hpp"

namespace orbasm {

inline constexpr std::uint8_t NO_REGISTER = 0xFF;
inline constexpr std::uint8_t NO_CONDITION = 0xFF;

// Prefix bytes.
inline constexpr std::uint8_t PREFIX_IX = 0xDD;
inline constexpr std::uint8_t PREFIX_IY = 0xFD;
inline constexpr std::uint8_t PREFIX_ED = 0xED;
inline constexpr std::uint8_t PREFIX_CB = 0xCB;
inline constexpr std::uint8_t NO_PREFIX = 0;

// The register field of (HL), and of (IX+d) and (IY+d) behind their prefix.
inline constexpr std::uint8_t MEMORY_CODE = 6;

// The register field of the letters 'A' to 'L' (upper case); (HL) is 6.
inline constexpr std::uint8_t RegisterCodeTable[] = {
    7,            // A
    0,            // B
    1,            // C
    2,            // D
    3,            // E
    NO_REGISTER,  // F
    NO_REGISTER,  // G
    4,            // H
    NO_REGISTER,  // I
    NO_REGISTER,  // J
    NO_REGISTER,  // K
    5,            // L
};
static_assert(std::size(RegisterCodeTable) == 12);

// The register code of a letter (either case), or NO_REGISTER.
inline constexpr std::uint8_t register_code(char c) {
    const char u = to_upper(c);
    if (u < 'A' || u > 'L') return NO_REGISTER;
    return RegisterCodeTable[u - 'A'];
}

// Register pairs by name. Which of them an instruction accepts, and the
// encoding field, are the business of the instruction's family.
enum RegisterPair : std::uint8_t { PAIR_BC, PAIR_DE, PAIR_HL, PAIR_SP, PAIR_AF, PAIR_IX, PAIR_IY, PAIR_NONE };

// The pair named by the two letters at p (either case), whatever follows
// them; the second byte is read only when the first is a pair's letter.
inline constexpr RegisterPair register_pair(const char* p) {
    const auto second_is = [p](char letter) { return to_upper(p[1]) == letter; };
    switch (to_upper(p[0])) {
        case 'B': return second_is('C') ? PAIR_BC : PAIR_NONE;
        case 'D': return second_is('E') ? PAIR_DE : PAIR_NONE;
        case 'H': return second_is('L') ? PAIR_HL : PAIR_NONE;
        case 'S': return second_is('P') ? PAIR_SP : PAIR_NONE;
        case 'A': return second_is('F') ? PAIR_AF : PAIR_NONE;
        case 'I': return second_is('X') ? PAIR_IX : second_is('Y') ? PAIR_IY : PAIR_NONE;
        default: return PAIR_NONE;
    }
}

// The pair named by the two letters at p when they stand alone, else
// PAIR_NONE: two pair letters followed by a name character begin a name
// (BCD, HLOOP, IXTAB).
inline constexpr RegisterPair standalone_pair(const char* p) {
    const RegisterPair pair = register_pair(p);
    return pair != PAIR_NONE && is_name_char(p[2]) ? PAIR_NONE : pair;
}

// The pair field in bits 4 and 5: BC 0x00, DE 0x10, HL 0x20, SP and AF 0x30;
// IX and IY are written as HL behind their prefix.
inline constexpr std::uint8_t pair_field(RegisterPair pair) {
    switch (pair) {
        case PAIR_BC: return 0x00;
        case PAIR_DE: return 0x10;
        case PAIR_SP: case PAIR_AF: return 0x30;
        default: return 0x20;
    }
}

// The prefix of IX or IY, or NO_PREFIX for any other pair.
inline constexpr std::uint8_t index_prefix(RegisterPair pair) {
    return pair == PAIR_IX ? PREFIX_IX : pair == PAIR_IY ? PREFIX_IY : NO_PREFIX;
}
// The prefix of IX or IY named by the two letters at p (either case), or NO_PREFIX.
inline constexpr std::uint8_t index_prefix(const char* p) { return index_prefix(register_pair(p)); }

// The condition field (NZ 0x00 ... M 0x38) of the name at the cursor, or
// NO_CONDITION; the cursor does not move.
std::uint8_t parse_condition();

// The displacement after the X or Y of (IX+d) / (IY+d), up to the ')':
// 0 with the value stored, -1 after a failure (the caller reports error 3).
std::int16_t parse_index_displacement(std::int16_t& displacement);

// Reaches a required second operand (past the comma and the blanks after
// it); without a comma on the line reports error 29. 0 or -1.
std::int16_t reach_second_operand();

// With the cursor on the two letters of a register in brackets (HL, IX, IY):
// moves past them and the blanks after them and requires the ')', else
// reports error 41. 0 or -1.
std::int16_t close_register_bracket();

// The code of a lone register letter at p (A, B, C, D, E, H, L in either
// case, followed by an end character), or NO_REGISTER.
inline std::uint8_t lone_register_code(const char* p) {
    const std::uint8_t code = register_code(p[0]);
    return code != NO_REGISTER && is_end_char(p[1]) ? code : NO_REGISTER;
}

// The memory forms common to the 8-bit encoders, with the cursor on the '(':
// (HL) emits [lead] opcode; (IX+d) and (IY+d) emit the prefix, then lead, d,
// opcode with a lead (CB), or opcode, d without one. 0, or -1 after an error
// (the bytes emitted before it stay).
void encode_memory_operand(std::uint8_t lead, std::uint8_t memory_opcode);

// The bases of INC (0x04) and DEC (0x05), and no others, lie below this.
inline constexpr std::uint8_t INC_DEC_BASE_END = 6;
// The opcode of an immediate operand: the base of the register form with
// these bits flipped (ADD A,r 0x80 gives ADD A,n 0xC6; LD B,r 0x40 gives
// LD B,n 0x06).
inline constexpr std::uint8_t IMMEDIATE_FORM_BITS = 0x46;

// The 8-bit operand at the cursor: a register, (HL), (IX+d), (IY+d), or
// (besides INC and DEC, whose bases lie below INC_DEC_BASE_END) an
// immediate byte.
void encode_r8_operand(std::uint8_t base);

}  // namespace orbasm
