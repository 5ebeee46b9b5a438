// zxrun's watchpoints: on memory (an address and a length, optionally only
// while a given RAM page holds it) and on ports (a port and a mask: an access
// to P matches when P AND mask equals port AND mask), each on reads, writes
// or both. The machine tells them of its data accesses (no opcode or operand
// fetches); the first access that matches in an instruction is kept as the
// hit, and the session stops the machine after that instruction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zx128_machine.hpp"

namespace zxrun {

enum WatchAccess : std::uint8_t { WATCH_READ = 1, WATCH_WRITE = 2 };

struct Watchpoint {
    unsigned id;
    bool port;
    std::uint16_t address;  // or the port
    std::uint32_t length;   // memory: 1 to 10000 (hexadecimal) bytes
    std::uint16_t mask;     // port
    std::uint8_t access;    // WATCH_READ and WATCH_WRITE
    int page;               // memory: the page that must hold the address, -1 for any
};

// The access that matched.
struct WatchHit {
    unsigned id = 0;
    bool port = false;
    bool write = false;
    std::uint16_t address = 0;
    std::uint8_t value = 0;
};

class Watchpoints : public spectrum::AccessWatcher {
public:
    explicit Watchpoints(const spectrum::Spectrum128& machine) : machine_(machine) {}

    // Adds one and gives its number.
    unsigned add(Watchpoint watchpoint);
    // Removes one (false when there is none of that number), or all.
    bool remove(unsigned id);
    void clear() { list_.clear(); }
    const std::vector<Watchpoint>& list() const { return list_; }
    bool empty() const { return list_.empty(); }

    bool hit() const { return hit_; }
    const WatchHit& last_hit() const { return last_; }
    void forget_hit() { hit_ = false; }

    void memory_access(bool write, std::uint16_t address, std::uint8_t value) override;
    void port_access(bool write, std::uint16_t port, std::uint8_t value) override;
    // A byte that a past instruction wrote to a RAM page (a reverse run
    // tests the steps it undoes with it): a hit when a write watchpoint
    // covers an address where the page stood then (port_7ffd as it was).
    bool past_write(unsigned page, std::uint16_t offset, std::uint8_t value, std::uint8_t port_7ffd);

private:
    const spectrum::Spectrum128& machine_;
    std::vector<Watchpoint> list_;
    unsigned next_id_ = 1;
    bool hit_ = false;
    WatchHit last_;
};

}  // namespace zxrun
