// The tape of the Spectrum: a TAP file's blocks, played as the signal that
// the ROM's saving routine writes (pilot tone, two sync pulses, two pulses a
// bit, a second of silence after each block), so that a loader that reads
// the EAR bit of port 0xFE sees them while the machine runs. The ROM's own
// loader is served a whole block at once instead (take_block), which moves
// the tape to the next block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spectrum {

class Tape {
public:
    // Reads a TAP file: blocks of a two-byte length and that many bytes.
    // False with a reason when it cannot be read or a block is cut short.
    bool insert(const std::string& path, std::string& error);
    void eject();
    bool inserted() const { return inserted_; }
    // Starts the signal of the current block at the given T-state.
    void play(std::uint64_t now);

    // The EAR level at a T-state no earlier than the last one asked for.
    bool level(std::uint64_t now);
    // The current block for the ROM's loader, or null at the end of the
    // tape; the tape then stands at the start of the next block, which
    // starts to play at now.
    const std::vector<std::uint8_t>* take_block(std::uint64_t now);

    std::size_t block_count() const { return blocks_.size(); }
    // The block that plays or comes next (block_count() at the end).
    std::size_t block_index() const { return block_; }
    const std::string& path() const { return path_; }

private:
    // What the signal of the current block is at.
    enum Phase : std::uint8_t { PHASE_PILOT, PHASE_SYNC1, PHASE_SYNC2, PHASE_DATA, PHASE_PAUSE, PHASE_END };
    void start_block(std::uint64_t at);
    // Ends the current pulse (at edge_) and starts the next one.
    void next_pulse();

    std::vector<std::vector<std::uint8_t>> blocks_;
    std::string path_;
    bool inserted_ = false;
    std::size_t block_ = 0;
    Phase phase_ = PHASE_END;
    bool level_ = false;
    std::uint64_t edge_ = 0;     // the T-state at which the current pulse ends
    std::uint32_t pulses_ = 0;   // pilot pulses left, or pulses of the data (two a bit) done
};

}  // namespace spectrum
