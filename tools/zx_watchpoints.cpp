/*
 * Compares data accesses with a list of watchpoints and keeps the first that matches. Once there
 * is a hit, further accesses are passed over until it is forgotten, so the report names the
 * earliest one. The test of a past write works from the paging of that time instead of the
 * machine's present state, and replaces any hit already kept.
 */
#include "zx_watchpoints.hpp"

#include <algorithm>

namespace zxrun {

unsigned Watchpoints::add(Watchpoint watchpoint) {
    // Whatever number the caller put in is replaced; numbers count up and are not reused after a
    // removal.
    watchpoint.id = next_id_++;
    list_.push_back(watchpoint);
    return watchpoint.id;
}

bool Watchpoints::remove(unsigned id) {
    const auto at = std::find_if(list_.begin(), list_.end(), [id](const Watchpoint& w) { return w.id == id; });
    if (at == list_.end()) return false;
    list_.erase(at);
    return true;
}

void Watchpoints::memory_access(bool write, std::uint16_t address, std::uint8_t value) {
    if (hit_) return;
    const std::uint8_t access = write ? WATCH_WRITE : WATCH_READ;
    for (const Watchpoint& w : list_) {
        // The range may wrap past 0xFFFF.
        if (w.port || !(w.access & access) || static_cast<std::uint16_t>(address - w.address) >= w.length) continue;
        if (w.page >= 0 && machine_.page_at(address) != w.page) continue;
        hit_ = true;
        last_ = {w.id, false, write, address, value};
        return;
    }
}

void Watchpoints::port_access(bool write, std::uint16_t port, std::uint8_t value) {
    if (hit_) return;
    const std::uint8_t access = write ? WATCH_WRITE : WATCH_READ;
    for (const Watchpoint& w : list_) {
        // The XOR leaves the bits that differ and the mask picks those that matter: port 00FE with
        // mask 00FF matches 7FFE, and mask 0 matches every port.
        if (!w.port || !(w.access & access) || ((port ^ w.address) & w.mask) != 0) continue;
        hit_ = true;
        last_ = {w.id, true, write, port, value};
        return;
    }
}

bool Watchpoints::past_write(unsigned page, std::uint16_t offset, std::uint8_t value, std::uint8_t port_7ffd) {
    // Where the page could be seen: 5 at 0x4000, 2 at 0x8000, and the page
    // mapped at 0xC000.
    std::uint16_t addresses[3];
    // Two at most are filled: page 5 is seen at 0x4000 and, when the port selects it, at 0xC000
    // too.
    unsigned count = 0;
    if (page == 5) addresses[count++] = static_cast<std::uint16_t>(0x4000 + offset);
    if (page == 2) addresses[count++] = static_cast<std::uint16_t>(0x8000 + offset);
    if (page == (port_7ffd & 7u)) addresses[count++] = static_cast<std::uint16_t>(0xC000 + offset);
    for (const Watchpoint& w : list_) {
        if (w.port || !(w.access & WATCH_WRITE) || (w.page >= 0 && static_cast<unsigned>(w.page) != page)) continue;
        for (unsigned n = 0; n < count; ++n) {
            if (static_cast<std::uint16_t>(addresses[n] - w.address) >= w.length) continue;
            hit_ = true;
            last_ = {w.id, false, true, addresses[n], value};
            return true;
        }
    }
    return false;
}

}  // namespace zxrun
