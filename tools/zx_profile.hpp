// The profile of a run: for every address of every page, how often an
// instruction there ran and the T-states it took (its contention, the
// waiting of a HALT and the acceptance of an interrupt taken there
// included), and how many bytes instructions read from it and wrote to it.
// The machine feeds it while it is attached; zxrun writes it as a text file
// for the editor to map onto source lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spectrum {

class Profile {
public:
    // A counter's index: the address itself below 0xC000 (the ROM, page 5
    // and page 2 in their fixed places), and from 0xC000 one block of 16 KB
    // for each page that can be mapped there; so one RAM page that shows at
    // two addresses (5 at 0x4000 and at 0xC000) has a row for each, as the
    // program addressed it.
    static constexpr unsigned SLOTS = 0xC000 + 8 * 0x4000;
    static constexpr unsigned slot(std::uint16_t address, std::uint8_t memory_port) {
        return address < 0xC000 ? address : 0xC000 + ((memory_port & 7u) << 14) + (address & 0x3FFFu);
    }

    // An instruction that ran at the slot (a repeated block instruction runs
    // once a repetition), or a step of a halted CPU waiting on its HALT
    // (no new execution).
    void executed(unsigned slot, unsigned tstates) {
        Counts& c = counts_[slot];
        ++c.executions;
        c.tstates += tstates;
    }
    void waited(unsigned slot, unsigned tstates) { counts_[slot].tstates += tstates; }
    // The acceptance of the frame interrupt while PC stood at the slot.
    void interrupted(unsigned slot, unsigned tstates) {
        Counts& c = counts_[slot];
        c.tstates += tstates;
        ++c.interrupts;
        c.interrupt_tstates += tstates;
    }
    void data_read(unsigned slot) { ++counts_[slot].reads; }
    void data_written(unsigned slot) { ++counts_[slot].writes; }

    void clear();
    // The counts as text: a heading line, then one line for every address
    // with a count, by page (R, then 0 to 7) and address.
    std::string text() const;
    bool write(const std::string& path, std::string& error) const;

private:
    struct Counts {
        std::uint64_t executions, tstates, reads, writes, interrupts, interrupt_tstates;
    };
    std::vector<Counts> counts_ = std::vector<Counts>(SLOTS);
};

}  // namespace spectrum
