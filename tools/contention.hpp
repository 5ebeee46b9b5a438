// The Spectrum 128's memory and I/O contention: while the ULA reads the
// screen, a CPU cycle on a contended address waits for it. The emulator calls
// back only for real bus accesses, so the machine logs them (their kind, and
// whether their address was contended at that moment) and, once an
// instruction is done, works out its delay here from the instruction's bus
// cycles: the logged accesses in order, with the instruction's internal
// cycles placed between them as the tables of this module say.
#pragma once

#include <array>
#include <cstdint>

namespace spectrum {

inline constexpr unsigned CONTENTION_START = 14361;  // the first contended T-state of a frame
inline constexpr unsigned LINE_TSTATES = 228;
inline constexpr unsigned SCREEN_LINES = 192;
inline constexpr unsigned LINE_CONTENDED = 128;       // T-states of each line that the ULA contends

// The delay of a cycle on a contended address that begins at this T-state of the frame.
constexpr unsigned contention_delay(unsigned tstate) {
    constexpr std::uint8_t PATTERN[8] = {6, 5, 4, 3, 2, 1, 0, 0};
    if (tstate < CONTENTION_START) return 0;
    const unsigned from = tstate - CONTENTION_START;
    const unsigned in_line = from % LINE_TSTATES;
    if (from >= SCREEN_LINES * LINE_TSTATES || in_line >= LINE_CONTENDED) return 0;
    return PATTERN[in_line & 7];
}

// One bus access of an instruction, as the machine logs it.
enum BusKind : std::uint8_t {
    BUS_FETCH,  // an opcode fetch (M1), 4 T-states
    BUS_READ,   // a memory read, 3
    BUS_WRITE,  // a memory write, 3
    BUS_PORT,   // a port read or write, 4
};
struct BusAccess {
    BusKind kind;
    bool contended;  // memory: the address is contended; port: its high byte is
    bool ula_port;   // port: A0 is low, so the ULA answers
    std::uint8_t value;  // fetch: the opcode byte
};

// The accesses of one step of the emulator (a prefix, an instruction after
// its prefixes, or an interrupt); no step makes more than six.
struct BusLog {
    static constexpr unsigned CAPACITY = 8;
    std::array<BusAccess, CAPACITY> access{};
    unsigned count = 0;
    bool any_contended = false;  // an access can be delayed: without one, only IR can
    void clear() {
        count = 0;
        any_contended = false;
    }
    void add(BusKind kind, bool contended, bool ula_port = false, std::uint8_t value = 0) {
        any_contended |= contended || ula_port;
        if (count < CAPACITY) access[count++] = {kind, contended, ula_port, value};
    }
};

// The delay that contention adds to one step of the emulator which took
// `tstates` without it and began at `start` in the frame. `prefix` is the
// prefix byte that the previous step fetched (0xCB, 0xED, 0xDD or 0xFD, else
// 0); `ir_contended` says whether the address I*256+R is contended (the
// internal cycles after an opcode fetch put IR on the bus).
unsigned instruction_contention(const BusLog& log, unsigned start, unsigned tstates, std::uint8_t prefix,
                                bool ir_contended);
// The same for the acceptance of an interrupt: its acknowledge cycle (7
// T-states) is never delayed; the pushes and the vector reads are.
unsigned interrupt_contention(const BusLog& log, unsigned start);

}  // namespace spectrum
