#include "contention.hpp"

namespace spectrum {
namespace {

// Where an instruction's internal cycles fall: up to two runs of one-T-state
// cycles, each after the access of that index in the step's log (0 is the
// step's opcode fetch). A run after an opcode fetch has IR on the bus; any
// other repeats the address of the access before it. The emulator reports
// how many internal T-states the step took: they fill the first run up to
// its length and the second with the rest, so that a run that only happens
// when a condition holds (a jump taken, a block instruction repeated) is the
// later one or the longer part of one.
struct InternalCycles {
    std::uint8_t after1, count1, after2, count2;
};
constexpr std::uint8_t NONE = 0xFF;
constexpr InternalCycles PLAIN{NONE, 0, NONE, 0};
constexpr InternalCycles after(std::uint8_t index, std::uint8_t count) { return {index, count, NONE, 0}; }
constexpr InternalCycles after(std::uint8_t index, std::uint8_t count, std::uint8_t index2, std::uint8_t count2) {
    return {index, count, index2, count2};
}

using Table = std::array<InternalCycles, 256>;

// Unprefixed instructions, and those after DD or FD that do not address (IX+d).
//   op                           bus cycles (the contention tables' notation)
constexpr Table make_base() {
    Table t{};
    for (auto& row : t) row = PLAIN;
    for (unsigned rr = 0; rr < 4; ++rr) {
        t[0x03 + rr * 16] = after(0, 2);  // INC rr        pc:4, ir:1 x2
        t[0x0B + rr * 16] = after(0, 2);  // DEC rr        pc:4, ir:1 x2
        t[0x09 + rr * 16] = after(0, 7);  // ADD HL,rr     pc:4, ir:1 x7
        t[0xC5 + rr * 16] = after(0, 1);  // PUSH rr       pc:4, ir:1, sp-1:3, sp-2:3
    }
    t[0x34] = after(1, 1);                // INC (HL)      pc:4, hl:3, hl:1, hl:3
    t[0x35] = after(1, 1);                // DEC (HL)
    t[0x10] = after(0, 1, 1, 5);          // DJNZ e        pc:4, ir:1, pc+1:3, [pc+1:1 x5]
    t[0x18] = after(1, 5);                // JR e          pc:4, pc+1:3, pc+1:1 x5
    for (unsigned cc = 0; cc < 4; ++cc) t[0x20 + cc * 8] = after(1, 5);   // JR cc,e: the run only when taken
    for (unsigned cc = 0; cc < 8; ++cc) {
        t[0xC0 + cc * 8] = after(0, 1);   // RET cc        pc:4, ir:1, [sp:3, sp+1:3]
        t[0xC4 + cc * 8] = after(2, 1);   // CALL cc,nn    pc:4, pc+1:3, pc+2:3, [pc+2:1, sp-1:3, sp-2:3]
        t[0xC7 + cc * 8] = after(0, 1);   // RST n         pc:4, ir:1, sp-1:3, sp-2:3
    }
    t[0xCD] = after(2, 1);                // CALL nn       pc:4, pc+1:3, pc+2:3, pc+2:1, sp-1:3, sp-2:3
    t[0xE3] = after(2, 1, 4, 2);          // EX (SP),HL    pc:4, sp:3, sp+1:3, sp+1:1, sp+1:3, sp:3, sp:1 x2
    t[0xF9] = after(0, 2);                // LD SP,HL      pc:4, ir:1 x2
    return t;
}

// After DD or FD: the instructions on (IX+d) (or (IY+d)); the others are as unprefixed.
constexpr Table make_indexed(const Table& base) {
    Table t = base;
    constexpr std::uint8_t ON_INDEX[] = {0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E,        // LD r,(IX+d)
                                         0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77,        // LD (IX+d),r
                                         0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE};  // ALU A,(IX+d)
    for (std::uint8_t op : ON_INDEX) t[op] = after(1, 5);  // pc+2:3, pc+2:1 x5, ix+d:3
    t[0x34] = after(1, 5, 2, 1);          // INC (IX+d)    pc+2:3, pc+2:1 x5, ix+d:3, ix+d:1, ix+d:3
    t[0x35] = after(1, 5, 2, 1);          // DEC (IX+d)
    t[0x36] = after(2, 2);                // LD (IX+d),n   pc+2:3, pc+3:3, pc+3:1 x2, ix+d:3
    return t;
}

// After CB.
constexpr Table make_bits() {
    Table t{};
    for (unsigned op = 0; op < 256; ++op)
        t[op] = (op & 7) == 6 ? after(1, 1) : PLAIN;  // on (HL): hl:3, hl:1[, hl:3]
    return t;
}

// After ED.
constexpr Table make_extended() {
    Table t{};
    for (auto& row : t) row = PLAIN;
    for (unsigned rr = 0; rr < 4; ++rr) {
        t[0x42 + rr * 16] = after(0, 7);  // SBC HL,rr     pc:4, pc+1:4, ir:1 x7
        t[0x4A + rr * 16] = after(0, 7);  // ADC HL,rr
    }
    t[0x47] = after(0, 1);                // LD I,A        pc:4, pc+1:4, ir:1
    t[0x4F] = after(0, 1);                // LD R,A
    t[0x57] = after(0, 1);                // LD A,I
    t[0x5F] = after(0, 1);                // LD A,R
    t[0x67] = after(1, 4);                // RRD           hl:3, hl:1 x4, hl:3
    t[0x6F] = after(1, 4);                // RLD
    for (unsigned op : {0xA0u, 0xA8u, 0xB0u, 0xB8u}) t[op] = after(2, 7);     // LDI..LDDR hl:3, de:3, de:1 x2, [de:1 x5]
    for (unsigned op : {0xA1u, 0xA9u, 0xB1u, 0xB9u}) t[op] = after(1, 10);    // CPI..CPDR hl:3, hl:1 x5, [hl:1 x5]
    for (unsigned op : {0xA2u, 0xAAu, 0xB2u, 0xBAu}) t[op] = after(0, 1, 2, 5);  // INI..INDR ir:1, IO, hl:3, [hl:1 x5]
    for (unsigned op : {0xA3u, 0xABu, 0xB3u, 0xBBu}) t[op] = after(0, 1, 2, 5);  // OUTI..OTDR ir:1, hl:3, IO, [bc:1 x5]
    return t;
}

constexpr Table BASE = make_base();
constexpr Table INDEXED = make_indexed(BASE);
constexpr Table BITS = make_bits();
constexpr Table EXTENDED = make_extended();
// DD CB d op and FD CB d op, every op alike: the step fetches CB, reads d and
// op, then pc+3:1 x2, ix+d:3, ix+d:1[, ix+d:3].
constexpr InternalCycles INDEXED_BITS = after(2, 2, 3, 1);
static_assert(BASE.size() == 256 && EXTENDED.size() == 256);

constexpr unsigned LENGTH[] = {4, 3, 3, 4};  // by BusKind
static_assert(sizeof LENGTH / sizeof LENGTH[0] == BUS_PORT + 1);

// Walks the step's cycles from `t`, adding each delay; returns the T-state after them.
class Walk {
public:
    explicit Walk(unsigned start) : t_(start) {}
    void cycle(bool contended, unsigned length) {
        if (contended) delay_ += contention_delay(t_ + delay_);
        t_ += length;
    }
    // A port: an early T-state (contended by the high byte) and the rest,
    // which the ULA contends when A0 is low, and the high byte otherwise.
    void port(const BusAccess& a) {
        if (a.ula_port) {
            cycle(a.contended, 1);
            cycle(true, 3);
        } else if (a.contended) {
            for (int i = 0; i < 4; ++i) cycle(true, 1);
        } else {
            t_ += 4;
        }
    }
    void access(const BusAccess& a) {
        if (a.kind == BUS_PORT) port(a);
        else cycle(a.contended, LENGTH[a.kind]);
    }
    unsigned delay() const { return delay_; }

private:
    unsigned t_;
    unsigned delay_ = 0;
};

const InternalCycles& cycles_of(const BusLog& log, std::uint8_t prefix) {
    const std::uint8_t op = log.access[0].value;
    switch (prefix) {
    case 0xCB: return BITS[op];
    case 0xED: return EXTENDED[op];
    case 0xDD:
    case 0xFD: return op == 0xCB ? INDEXED_BITS : INDEXED[op];
    default: return BASE[op];
    }
}

}  // namespace

unsigned instruction_contention(const BusLog& log, unsigned start, unsigned tstates, std::uint8_t prefix,
                                bool ir_contended) {
    if (log.count == 0 || log.access[0].kind != BUS_FETCH) return 0;
    unsigned bus = 0;
    for (unsigned i = 0; i < log.count; ++i) bus += LENGTH[log.access[i].kind];
    unsigned internal = tstates > bus ? tstates - bus : 0;
    const InternalCycles& cycles = cycles_of(log, prefix);
    Walk walk(start);
    auto run = [&](unsigned index, std::uint8_t after, unsigned count) {
        if (after != index) return;
        count = count < internal ? count : internal;
        internal -= count;
        const bool contended = index == 0 ? ir_contended : log.access[index].contended;
        for (unsigned i = 0; i < count; ++i) walk.cycle(contended, 1);
    };
    for (unsigned i = 0; i < log.count; ++i) {
        walk.access(log.access[i]);
        run(i, cycles.after1, cycles.count1);
        run(i, cycles.after2, cycles.count2);
    }
    return walk.delay();
}

unsigned interrupt_contention(const BusLog& log, unsigned start) {
    Walk walk(start + 7);
    for (unsigned i = 0; i < log.count; ++i) walk.access(log.access[i]);
    return walk.delay();
}

}  // namespace spectrum
