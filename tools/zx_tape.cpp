/*
 * Turns the blocks of a TAP file into a level that is worked out on demand. Inserting parses the
 * whole file, playing starts the current block, and each question for the level runs the phases
 * forward over the edges that have passed. Since passed pulses are not kept, the times asked for
 * must not go back. Handing out a whole block skips its signal and starts the next one, so both
 * ways of loading share one position.
 */
#include "zx_tape.hpp"

#include <fstream>
#include <iterator>

namespace spectrum {
namespace {

// The ROM's saving routine, in T-states: a pilot of this many pulses before
// a header (flag below 128) or any other block, the sync pulses, the two
// pulses of a 0 bit and of a 1 bit, and the silence after a block.
constexpr std::uint32_t PILOT_PULSE = 2168;
constexpr std::uint32_t PILOT_HEADER = 8063;
constexpr std::uint32_t PILOT_DATA = 3223;
constexpr std::uint32_t SYNC1_PULSE = 667;
constexpr std::uint32_t SYNC2_PULSE = 735;
constexpr std::uint32_t ZERO_PULSE = 855;
constexpr std::uint32_t ONE_PULSE = 1710;
constexpr std::uint32_t PAUSE = 3546900;  // one second

}  // namespace

bool Tape::insert(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The blocks are gathered here first, so a file that fails leaves the tape already inserted as
    // it was.
    std::vector<std::vector<std::uint8_t>> blocks;
    for (std::size_t at = 0; at < bytes.size();) {
        // The low byte comes first: 13 00 is a block of 19 bytes. A single byte left over gives 0
        // here and is refused by the next test.
        const std::size_t length = at + 1 < bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0;
        if (at + 2 + length > bytes.size() || at + 1 >= bytes.size()) {
            error = "not a TAP file (a block is cut short): " + path;
            return false;
        }
        blocks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    blocks_ = std::move(blocks);
    path_ = path;
    inserted_ = true;
    block_ = 0;
    phase_ = PHASE_END;
    level_ = false;
    return true;
}

void Tape::eject() {
    blocks_.clear();
    path_.clear();
    inserted_ = false;
    block_ = 0;
    phase_ = PHASE_END;
    level_ = false;
}

void Tape::play(std::uint64_t now) {
    if (inserted_) start_block(now);
}

void Tape::start_block(std::uint64_t at) {
    level_ = true;  // every block begins with the same polarity
    // Past the last block the level stays high, as just set, and no edge follows.
    if (block_ >= blocks_.size()) {
        phase_ = PHASE_END;
        return;
    }
    const std::vector<std::uint8_t>& block = blocks_[block_];
    phase_ = PHASE_PILOT;
    // The first pulse begins at once, so this counts those still to come: 8062 for a header. An
    // empty block has no flag byte and takes the header's pilot.
    pulses_ = (block.empty() || block[0] < 0x80 ? PILOT_HEADER : PILOT_DATA) - 1;
    edge_ = at + PILOT_PULSE;
}

void Tape::next_pulse() {
    const std::vector<std::uint8_t>& block = blocks_[block_];
    // Two pulses make a bit, highest bit first: pulses 16 and 17 are bit 8, the top bit of the
    // second byte.
    const auto bit_pulse = [&block](std::uint32_t pulse) {
        const std::uint32_t bit = pulse / 2;
        return block[bit / 8] & (0x80 >> bit % 8) ? ONE_PULSE : ZERO_PULSE;
    };
    // The silence ends without a toggle because start_block sets the level itself. Starting from
    // edge_ rather than from the time asked for keeps the timing exact when the level is read
    // late.
    if (phase_ == PHASE_PAUSE) {
        ++block_;
        start_block(edge_);
        return;
    }
    level_ = !level_;
    switch (phase_) {
    case PHASE_PILOT:
        if (pulses_ > 0) {
            --pulses_;
            edge_ += PILOT_PULSE;
        } else {
            phase_ = PHASE_SYNC1;
            edge_ += SYNC1_PULSE;
        }
        break;
    case PHASE_SYNC1:
        phase_ = PHASE_SYNC2;
        edge_ += SYNC2_PULSE;
        break;
    case PHASE_SYNC2:
        pulses_ = 0;
        phase_ = block.empty() ? PHASE_PAUSE : PHASE_DATA;
        edge_ += block.empty() ? PAUSE : bit_pulse(0);
        break;
    case PHASE_DATA:
        if (++pulses_ == block.size() * 16) {
            phase_ = PHASE_PAUSE;
            edge_ += PAUSE;
        } else {
            edge_ += bit_pulse(pulses_);
        }
        break;
    case PHASE_PAUSE:
    case PHASE_END: break;
    }
}

bool Tape::level(std::uint64_t now) {
    while (phase_ != PHASE_END && edge_ <= now) next_pulse();
    return level_;
}

const std::vector<std::uint8_t>* Tape::take_block(std::uint64_t now) {
    if (!inserted_ || block_ >= blocks_.size()) return nullptr;
    // The pointer stays good until the tape is changed by insert or eject.
    const std::vector<std::uint8_t>* block = &blocks_[block_++];
    start_block(now);
    return block;
}

}  // namespace spectrum
