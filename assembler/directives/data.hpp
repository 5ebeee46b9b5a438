// Data directives: DEFB, DEFW, DEFM, DEFS, DEFR, the pseudo-random generator
// behind "?" operands and DEFR, and the table of code fragments that DEFR
// imitates.
#pragma once

#include <array>
#include <cstdint>

namespace orbasm {

void handle_defb();
void handle_defw();
void handle_defm();
void handle_defs();
void handle_defr();

// The generator (its state is state.random_state): a linear congruential
// generator, state = state * 214013 + 2531011 modulo 2^32.
void seed_random(std::uint32_t seed);
// Bits 16 to 30 of the next state: 0 to 32767.
std::uint16_t draw_random();
// The remainder of draw_random divided by n (1 to 255).
std::uint8_t random_below(std::uint8_t n);

// DefrTemplate: 16 fragments of Z80 code, 8 bytes each, that DEFR copies;
// in them three bytes stand for operands that DEFR fills in.
inline constexpr std::uint8_t DEFR_SMALL = 0x00;    // 0 to 16
inline constexpr std::uint8_t DEFR_BYTE = 0x01;     // 0 to 254
inline constexpr std::uint8_t DEFR_ADDRESS = 0xFF;  // 0x40 to 0x80 or 0xC1 to 0xFE: a high address byte
inline constexpr int DEFR_FRAGMENT_SIZE = 8;
inline constexpr int DEFR_FRAGMENTS = 16;

// One fragment a row: its eight bytes, its number, and the code it imitates.
inline constexpr std::array<std::uint8_t, DEFR_FRAGMENTS * DEFR_FRAGMENT_SIZE> DefrTemplate = {
    0x01, 0xC9, 0x01, 0x01, 0xCB, 0x01, 0x01, 0x01,  // 0   operand bytes around RET and a CB prefix
    0x7D, 0x83, 0x6F, 0xCD, 0xFF, 0x01, 0xAF, 0xC9,  // 1   LD A,L; ADD A,E; LD L,A; CALL nn; XOR A; RET
    0x21, 0x01, 0xFF, 0x7E, 0x35, 0xB7, 0x28, 0xFF,  // 2   LD HL,nn; LD A,(HL); DEC (HL); OR A; JR Z,e
    0x7E, 0xFE, 0x00, 0x28, 0x01, 0xFE, 0xFF, 0xD0,  // 3   LD A,(HL); CP n; JR Z,e; CP n; RET NC
    0x21, 0x01, 0xFF, 0x35, 0x20, 0x01, 0x36, 0x00,  // 4   LD HL,nn; DEC (HL); JR NZ,e; LD (HL),n
    0xE5, 0xCD, 0x01, 0xFF, 0xE1, 0xB7, 0x20, 0x01,  // 5   PUSH HL; CALL nn; POP HL; OR A; JR NZ,e
    0xDD, 0x7E, 0x00, 0xB7, 0xCA, 0x00, 0xFF, 0x4F,  // 6   LD A,(IX+d); OR A; JP Z,nn; LD C,A
    0xCD, 0x01, 0xFF, 0xDA, 0xFF, 0x01, 0xCB, 0x01,  // 7   CALL nn; JP C,nn; a CB prefix and its operand
    0xCD, 0x01, 0xFF, 0xEB, 0xCD, 0xFF, 0x01, 0x5F,  // 8   CALL nn; EX DE,HL; CALL nn; LD E,A
    0xD5, 0xCD, 0x00, 0xFF, 0xC2, 0xFF, 0xFF, 0xC9,  // 9   PUSH DE; CALL nn; JP NZ,nn; RET
    0xCD, 0x00, 0xFF, 0xB7, 0xC8, 0xCD, 0x01, 0xFF,  // 10  CALL nn; OR A; RET Z; CALL nn
    0xCD, 0x01, 0xFF, 0xCD, 0x00, 0xFF, 0xCD, 0x01,  // 11  CALL nn; CALL nn; CALL cut short
    0xD4, 0x01, 0xFF, 0x3A, 0x01, 0x01, 0x87, 0x77,  // 12  CALL NC,nn; LD A,(nn); ADD A,A; LD (HL),A
    0x11, 0x01, 0xFF, 0xCD, 0x00, 0xFF, 0xFF, 0x00,  // 13  LD DE,nn; CALL nn; two operand bytes
    0xCD, 0x01, 0xFF, 0xCD, 0x01, 0xFF, 0x2A, 0xC9,  // 14  CALL nn; CALL nn; LD HL,(nn) cut short
    0xCD, 0x01, 0xFF, 0x38, 0x01, 0xCD, 0x01, 0xFF,  // 15  CALL nn; JR C,e; CALL nn
};
static_assert(DefrTemplate.size() == 128);

}  // namespace orbasm
