/*
 * Turns the counters of a run into a text table and saves it. The text is built by walking a fixed
 * table of 16 KB ranges, so the order of the rows comes from that table and not from the order of
 * the counters in memory. Saving builds the same text first and writes it in one piece. Neither
 * changes the counts; they go on growing until they are cleared.
 */
#include "zx_profile.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace spectrum {
namespace {

// The ranges of addresses that one page's rows cover, in the order of the
// file: the page's fixed place below 0xC000 (if it has one), then 0xC000.
struct PageRange {
    char page;
    // The index of the range's first counter, which is not the address from 0xC000 on: page 1
    // begins at 0xC000 + 0x4000 = 0x10000, while its rows print C000 and up.
    unsigned first_slot;
    std::uint16_t first_address;
};
constexpr PageRange RANGES[] = {
    {'R', 0x0000, 0x0000},
    {'0', Profile::slot(0xC000, 0), 0xC000},
    {'1', Profile::slot(0xC000, 1), 0xC000},
    {'2', 0x8000, 0x8000},
    {'2', Profile::slot(0xC000, 2), 0xC000},
    {'3', Profile::slot(0xC000, 3), 0xC000},
    {'4', Profile::slot(0xC000, 4), 0xC000},
    {'5', 0x4000, 0x4000},
    {'5', Profile::slot(0xC000, 5), 0xC000},
    {'6', Profile::slot(0xC000, 6), 0xC000},
    {'7', Profile::slot(0xC000, 7), 0xC000},
};
static_assert(std::size(RANGES) == 11);

}  // namespace

void Profile::clear() { std::fill(counts_.begin(), counts_.end(), Counts{}); }

std::string Profile::text() const {
    std::string out = "# page address executions tstates reads writes interrupts interrupt_tstates\n";
    char line[160];
    for (const PageRange& range : RANGES) {
        for (unsigned i = 0; i < 0x4000; ++i) {
            const Counts& c = counts_[range.first_slot + i];
            // An accepted interrupt adds to tstates as well, so its row is kept without a test of
            // its own.
            if (c.executions == 0 && c.tstates == 0 && c.reads == 0 && c.writes == 0) continue;
            std::snprintf(line, sizeof line, "%c %04X %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64
                          " %" PRIu64 "\n", range.page, range.first_address + i, c.executions, c.tstates, c.reads,
                          c.writes, c.interrupts, c.interrupt_tstates);
            out += line;
        }
    }
    return out;
}

bool Profile::write(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string body = text();
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.close();
    // Closing flushes the stream, so this one test catches a failure to open, to write or to
    // flush.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace spectrum
