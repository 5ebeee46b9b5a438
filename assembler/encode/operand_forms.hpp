// Operand forms shared by the instruction handlers: the register letters, the
// condition names, the index displacement of (IX+d) and (IY+d), and the
// encoder of the 8-bit operand of the arithmetic, INC/DEC and LD families.
#pragma once

#include <cstdint>

namespace orbasm {

inline constexpr std::uint8_t NO_REGISTER = 0xFF;
inline constexpr std::uint8_t NO_CONDITION = 0xFF;
inline constexpr std::uint8_t PREFIX_IX = 0xDD;
inline constexpr std::uint8_t PREFIX_IY = 0xFD;

// The register field of the letters 'A' to 'L' (upper case); (HL) is 6.
inline constexpr std::uint8_t RegisterCodeTable[12] = {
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
static_assert(sizeof(RegisterCodeTable) == 12);

// The register code of a letter (either case), or NO_REGISTER.
inline constexpr std::uint8_t register_code(char c) {
    char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (u < 'A' || u > 'L') return NO_REGISTER;
    return RegisterCodeTable[u - 'A'];
}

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

// The 8-bit operand at the cursor: a register, (HL), (IX+d), (IY+d), or (in
// source mode, base 6 or more) an immediate byte. A base below 6 is INC/DEC.
std::int16_t encode_r8_operand(std::uint8_t base);

}  // namespace orbasm
