/*
 * Keeps a list of the return addresses pushed on the machine's stack by comparing the state before
 * and after a step. prepare() notes SP and the expected return address, and finish() uses them
 * once the instruction has run, so the two must bracket the same step. frames_ runs from the
 * outermost call to the innermost, with falling stack places.
 */
#include "zx_callstack.hpp"

namespace zxrun {
namespace {

// The stack grows down: a is at b or above it, within half the address space.
bool at_or_above(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a - b) < 0x8000; }

std::uint16_t word_at(const spectrum::Spectrum128& m, std::uint16_t address) {
    return static_cast<std::uint16_t>(m.read(address) | m.read(static_cast<std::uint16_t>(address + 1)) << 8);
}

}  // namespace

void CallStack::prepare(const spectrum::Spectrum128& m, std::uint16_t pc) {
    if (pending_ == PENDING_ED) {  // RETI, RETN and their duplicates: ED 45, 4D, 55, ...
        pending_ = (m.read(static_cast<std::uint16_t>(pc + 1)) & 0xC7) == 0x45 ? PENDING_RETURN : PENDING_NONE;
        return;
    }
    sp_ = m.sp();
    // A CALL at #8000 should push #8003, an RST there #8001; finish() records the frame only when
    // that word lies at the new SP.
    next_pc_ = static_cast<std::uint16_t>(pc + (pending_ == PENDING_CALL ? 3 : 1));
}

void CallStack::finish(const spectrum::Spectrum128& m) {
    const Pending pending = pending_;
    pending_ = PENDING_NONE;
    if (m.accepted_interrupt()) {
        push(m, FRAME_INTERRUPT);
        return;
    }
    const std::uint16_t sp = m.sp();
    if (pending == PENDING_RETURN) {
        while (!frames_.empty() && frames_.back().sp != sp && at_or_above(sp, frames_.back().sp)) frames_.pop_back();
    } else if (pending == PENDING_CALL || pending == PENDING_RST) {
        // A call whose condition failed pushes nothing.
        if (sp == static_cast<std::uint16_t>(sp_ - 2) && word_at(m, sp) == next_pc_)
            push(m, pending == PENDING_CALL ? FRAME_CALL : FRAME_RST);
    }
}

void CallStack::push(const spectrum::Spectrum128& m, FrameKind kind) {
    const std::uint16_t sp = m.sp();
    while (!frames_.empty() && at_or_above(sp, frames_.back().sp)) frames_.pop_back();
    if (frames_.size() == MAX_FRAMES) frames_.erase(frames_.begin());
    // Read back from the stack rather than taken from next_pc_, which prepare() does not work out
    // for an interrupt.
    const std::uint16_t address = word_at(m, sp);
    frames_.push_back({address, sp, m.page_at(address), kind});
}

bool CallStack::guess(const spectrum::Spectrum128& m, const StackFrame& frame) {
    return word_at(m, frame.sp) != frame.return_address || !at_or_above(frame.sp, m.sp());
}

}  // namespace zxrun
