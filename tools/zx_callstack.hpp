// A shadow of the Z80's stack, kept as the machine runs: the return address
// that a CALL, an RST or the acceptance of an interrupt pushes is recorded
// with the stack pointer it was pushed at, and forgotten when a return
// (RET, RET cc, RETI, RETN) takes the stack above it, or when a new one is
// pushed at or above its place (the stack was left another way). A frame
// whose place no longer holds the address pushed there, or lies above the
// stack pointer, is a guess: the program changed its stack by other means.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zx128_machine.hpp"

namespace zxrun {

enum FrameKind : std::uint8_t { FRAME_CALL, FRAME_RST, FRAME_INTERRUPT };

struct StackFrame {
    std::uint16_t return_address;
    std::uint16_t sp;  // where it was pushed
    int page;          // the page that held the return address then (-1: the ROM)
    FrameKind kind;
};

class CallStack {
public:
    void clear() { frames_.clear(); }
    // Around each step of the machine: before() looks at the instruction
    // about to run at pc, after() sees what it did. Most instructions are
    // none of those followed: a look at the opcode is all they cost.
    void before(const spectrum::Spectrum128& machine, std::uint16_t pc) {
        pending_ = OPCODE_KINDS[machine.read(pc)];
        if (pending_ != PENDING_NONE) prepare(machine, pc);
    }
    void after(const spectrum::Spectrum128& machine) {
        if (pending_ != PENDING_NONE || machine.accepted_interrupt()) finish(machine);
    }
    // Innermost first.
    std::vector<StackFrame> frames() const { return {frames_.rbegin(), frames_.rend()}; }
    // Whether a frame's place no longer holds its address or is off the stack.
    static bool guess(const spectrum::Spectrum128& machine, const StackFrame& frame);

private:
    enum Pending : std::uint8_t { PENDING_NONE, PENDING_CALL, PENDING_RST, PENDING_RETURN, PENDING_ED };
    // What each opcode may be: CALL nn and CALL cc,nn; RST p; RET and RET cc;
    // ED, whose RETI and RETN the next byte tells.
    static constexpr std::array<Pending, 256> OPCODE_KINDS = [] {
        std::array<Pending, 256> kinds{};
        for (unsigned op = 0; op < 256; ++op) {
            if (op == 0xCD || (op & 0xC7) == 0xC4) kinds[op] = PENDING_CALL;
            else if ((op & 0xC7) == 0xC7) kinds[op] = PENDING_RST;
            else if (op == 0xC9 || (op & 0xC7) == 0xC0) kinds[op] = PENDING_RETURN;
            else if (op == 0xED) kinds[op] = PENDING_ED;
        }
        return kinds;
    }();
    void prepare(const spectrum::Spectrum128& machine, std::uint16_t pc);
    void finish(const spectrum::Spectrum128& machine);
    void push(const spectrum::Spectrum128& machine, FrameKind kind);

    static constexpr std::size_t MAX_FRAMES = 1024;  // the oldest go first
    std::vector<StackFrame> frames_;
    Pending pending_ = PENDING_NONE;
    std::uint16_t next_pc_ = 0;  // after a call or an RST: its return address
    std::uint16_t sp_ = 0;
};

}  // namespace zxrun
