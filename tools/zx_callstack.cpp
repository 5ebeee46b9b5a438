#include "zx_callstack.hpp"

namespace zxrun {
namespace {

// The stack grows down: a is at b or above it, within half the address space.
bool at_or_above(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a - b) < 0x8000; }

std::uint16_t word_at(const spectrum::Spectrum128& m, std::uint16_t address) {
    return static_cast<std::uint16_t>(m.read(address) | m.read(static_cast<std::uint16_t>(address + 1)) << 8);
}

}  // namespace

void CallStack::before(const spectrum::Spectrum128& m) {
    pending_ = PENDING_NONE;
    if (m.halted()) return;
    const std::uint16_t pc = m.pc();
    const std::uint8_t op = m.read(pc);
    sp_ = m.sp();
    if (op == 0xCD || (op & 0xC7) == 0xC4) {  // CALL nn, CALL cc,nn
        pending_ = PENDING_CALL;
        next_pc_ = static_cast<std::uint16_t>(pc + 3);
    } else if ((op & 0xC7) == 0xC7) {  // RST p
        pending_ = PENDING_RST;
        next_pc_ = static_cast<std::uint16_t>(pc + 1);
    } else if (op == 0xC9 || (op & 0xC7) == 0xC0 ||
               (op == 0xED && (m.read(static_cast<std::uint16_t>(pc + 1)) & 0xC7) == 0x45)) {
        pending_ = PENDING_RETURN;  // RET, RET cc, RETI, RETN
    }
}

void CallStack::after(const spectrum::Spectrum128& m) {
    if (m.accepted_interrupt()) {
        push(m, FRAME_INTERRUPT);
        return;
    }
    const std::uint16_t sp = m.sp();
    switch (pending_) {
    case PENDING_CALL:
    case PENDING_RST:
        // A call whose condition failed pushes nothing.
        if (sp == static_cast<std::uint16_t>(sp_ - 2) && word_at(m, sp) == next_pc_)
            push(m, pending_ == PENDING_CALL ? FRAME_CALL : FRAME_RST);
        break;
    case PENDING_RETURN:
        while (!frames_.empty() && frames_.back().sp != sp && at_or_above(sp, frames_.back().sp)) frames_.pop_back();
        break;
    case PENDING_NONE: break;
    }
    pending_ = PENDING_NONE;
}

void CallStack::push(const spectrum::Spectrum128& m, FrameKind kind) {
    const std::uint16_t sp = m.sp();
    while (!frames_.empty() && at_or_above(sp, frames_.back().sp)) frames_.pop_back();
    if (frames_.size() == MAX_FRAMES) frames_.erase(frames_.begin());
    const std::uint16_t address = word_at(m, sp);
    frames_.push_back({address, sp, m.page_at(address), kind});
}

bool CallStack::guess(const spectrum::Spectrum128& m, const StackFrame& frame) {
    return word_at(m, frame.sp) != frame.return_address || !at_or_above(frame.sp, m.sp());
}

}  // namespace zxrun
