// A Z80 disassembler that writes orbasm's own syntax, for the debugger's
// Disassembly view and for zxrun: one instruction at a time from any memory
// the caller can read, and the instruction starts that come before an
// address, found forward from addresses known to start instructions.
//
// How the text reads:
// - Mnemonics and registers in upper case, operands separated by a comma
//   without blanks: "LD A,(IX-2)", "OUT (C),A", "EX AF,AF'".
// - Numbers in orbasm's hexadecimal form, upper case: "#" and two digits for
//   a byte (immediates, ports, RST), "#" and four digits for a word (16-bit
//   immediates, addresses, jump and call targets).
// - Index displacements as signed decimal with their sign always written:
//   "(IX+0)", "(IX+127)", "(IY-128)".
// - JR and DJNZ show their target address, not the offset byte; the target
//   wraps modulo 65536 as the Z80 computes it.
// - The two undocumented instructions orbasm accepts are written as orbasm
//   writes them: INF (ED 70) and SLI (CB 30 to CB 37).
// - Everything orbasm cannot write is DEFB of the bytes the Z80 takes as one
//   instruction, followed by a comment that says what they do: the IXH/IXL
//   and IYH/IYL forms, the DD CB/FD CB forms that also copy to a register,
//   the duplicates of ED codes (NEG, RETN, IM, LD HL,(nn), OUT (C),0) and the
//   ED codes that do nothing: "DEFB #DD,#7C ; LD A,IXH", "DEFB #ED,#00 ; no
//   operation". The text therefore always assembles with orbasm to the same
//   bytes.
// - A DD or FD prefix that does not change the opcode after it (another
//   prefix, ED, or an instruction without HL, H or L) is one byte of its
//   own, as the Z80 runs it: a prefix that only takes four T-states before
//   the next opcode runs unchanged: "DEFB #DD ; prefix without effect".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace z80 {

// Reads one byte of the memory the code lies in (the caller chooses the
// paging); the disassembler reads at most four bytes from the address on,
// wrapping past #FFFF to #0000.
using ReadByte = std::function<std::uint8_t(std::uint16_t address)>;

// Where control goes after an instruction, for stepping and call stacks.
enum InstructionFlow : std::uint8_t {
    FLOW_NEXT,           // on to the next instruction only (also HALT, LDIR and the like)
    FLOW_JUMP,           // JP nn, JR e, DJNZ e: to target (when conditional, or on)
    FLOW_JUMP_INDIRECT,  // JP (HL), JP (IX), JP (IY): to a register's value
    FLOW_CALL,           // CALL nn, CALL cc,nn, RST p: to target, returning after it
    FLOW_RETURN,         // RET, RET cc, RETI, RETN (and the RETN duplicates)
};

struct Instruction {
    std::uint8_t length = 1;  // 1 to 4 bytes, the bytes the Z80 takes as one instruction
    std::string text;         // orbasm syntax, or DEFB with a comment (see above)
    InstructionFlow flow = FLOW_NEXT;
    bool conditional = false;  // the flow is taken only sometimes (cc, DJNZ): otherwise on to the next
    bool has_target = false;   // target holds the address of JP nn, JR, DJNZ, CALL or RST
    std::uint16_t target = 0;
    bool as_bytes = false;  // text is DEFB: orbasm has no instruction for these bytes
};

// The instruction whose first byte is at address.
Instruction disassemble(std::uint16_t address, const ReadByte& read);

// The same over a byte buffer that holds the code from address on; bytes
// past its end read as 0.
Instruction disassemble(std::uint16_t address, std::span<const std::uint8_t> bytes);

// Instruction starts before an address, in increasing order.
struct StartsBefore {
    std::vector<std::uint16_t> starts;
    // How many of the first starts were guessed (see instruction_starts_before);
    // the others follow from a known start.
    std::size_t guessed = 0;
};

// Up to count instruction starts below address, the nearest last. They are
// found by disassembling forward from the known starts below address (the
// listing's line starts, labels, the ROM's entry points), the nearest known
// start first and earlier ones while more are needed; a walk that reaches
// a known start inside an instruction goes on from that start, so a known
// start is always a start of the result. When the known starts give fewer
// than count, the rest is guessed before the earliest one found (or before
// address): the walk from the farthest point up to 4 bytes per instruction
// back that lands exactly on it. Addresses do not wrap: the walk never goes
// below #0000.
StartsBefore instruction_starts_before(std::uint16_t address, std::size_t count,
                                       std::span<const std::uint16_t> known_starts, const ReadByte& read);

}  // namespace z80
