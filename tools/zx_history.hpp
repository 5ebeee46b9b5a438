// The recent past of a Spectrum128, for stepping back: a log of what each
// step changed (the state words that differ before and after it, each
// with its old value, and every RAM byte it overwrote with its page and old
// value), so that going back undoes the steps one by one. What the CPU
// keeps hidden (MEMPTR, its HALT and the shadows of EI and LD A,I) is made
// exact by replaying: every so many steps the history notes the visible
// bits of MEMPTR, and a step back sets the machine to the nearest such
// checkpoint and runs it forward to the instruction asked for, the port
// reads giving what they gave then. The keys and the tape are inputs: they
// are not undone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "zx128_machine.hpp"

namespace spectrum {

// What one record of the history stands for.
enum RecordKind : std::uint8_t {
    RECORD_STEP,  // a step of the machine: an instruction, a repeat of HALT, or an accepted interrupt
    RECORD_TRAP,  // the ROM's tape loader served a block at once
    RECORD_EDIT,  // a change made between steps by a command (no instruction)
};

// A RAM byte that a step overwrote.
struct MemoryChange {
    std::uint8_t page;
    std::uint16_t offset;  // in the page
    std::uint8_t old_value;
};

// A byte that a step wrote: its page, its offset in the page, the value.
struct WrittenByte {
    std::uint8_t page;
    std::uint16_t offset;
    std::uint8_t value;
};

class History;

// A past step as a stop test sees it during a reverse run: the machine
// before it and what it wrote.
struct PastStep {
    const MachineState& before;
    RecordKind kind;
    std::size_t write_count;
    MemoryChange write(std::size_t n) const;
    const History* history;
    std::size_t writes_at;  // where its writes are in the log
};

class History {
public:
    static constexpr std::uint64_t DEFAULT_LIMIT = 1000000;
    static constexpr std::uint64_t MINIMUM_LIMIT = 1;
    // A checkpoint every this many records (and a window of at most so many steps to replay).
    static constexpr std::uint64_t CHECKPOINT_INTERVAL = 256;

    // Forgets everything: a load, a reset, or the history turned on.
    void clear();
    // The history keeps at least the last `limit` records, and fewer than
    // CHECKPOINT_INTERVAL more (it drops the oldest a checkpoint's run at a time).
    void set_limit(std::uint64_t limit);
    std::uint64_t limit() const { return limit_; }
    // The steps held (instructions, HALT repeats, interrupts, tape blocks)
    // and the bytes that the log and its checkpoints take.
    std::uint64_t held() const;
    std::size_t bytes() const;

    // The machine's hooks.
    void before_step(Spectrum128& machine);
    void note_write(unsigned page, std::uint16_t offset, std::uint8_t old_value);
    void note_port_read(std::uint8_t value) {
        if (open_) reads_.push_back(value);
    }
    void note_trap() { kind_ = RECORD_TRAP; }
    std::uint8_t replayed_port_read() { return feed_ < feed_end_ ? *feed_++ : 0xFF; }

    // Goes back `count` instructions (a HALT with its repeats and the
    // interrupt that ends them is one, as a step is); false when the
    // oldest record was reached first, where the machine then stands.
    bool back(Spectrum128& machine, std::uint64_t count);
    // Goes back until, for an instruction, stop (given the machine before
    // it) is true, and stands before that instruction; false when none was
    // and the machine stands at the oldest record. A HALT's repeats and the
    // changes of commands are not tested.
    using StopTest = std::function<bool(const PastStep&)>;
    bool reverse(Spectrum128& machine, const StopTest& stop);
    // During a reverse run's stop test: how many bytes the step wrote, and
    // each with its page, offset and the value it wrote.
    std::size_t walk_written_count() const { return walk_written_.size(); }
    WrittenByte walk_written(std::size_t n) const {
        return {walk_written_[n].page, walk_written_[n].offset, walk_written_[n].new_value};
    }

    std::uint8_t byte_at(std::size_t position) const { return ring_[(head_ + position) & (ring_.size() - 1)]; }

private:
    struct Checkpoint {
        std::uint64_t index;       // the record it stands before
        std::uint8_t memptr_bits;  // the machine's there
    };
    // One record of the log, found from its end.
    struct Record {
        std::size_t start, end;
        std::uint32_t mask;  // the state words it holds old values of
        RecordKind kind;
        std::size_t writes_at, write_count, reads_at, read_count, words_at;
    };
    // One step of a replay: the machine before it, and the bytes it wrote.
    struct Redo {
        std::uint8_t page;
        std::uint16_t offset;
        std::uint8_t new_value, unused;
    };
    struct ReplayStep {
        MachineState before;
        RecordKind kind;
        std::vector<std::uint8_t> reads;
        std::vector<Redo> writes;  // in the order written
    };

    void finish_record(const MachineState& after);
    void append(const std::vector<std::uint8_t>& bytes);
    void drop_oldest();
    Record record_before(std::size_t end) const;
    Record record_from(std::size_t start) const;
    // Undoes one record's writes in the machine and its words in state;
    // with redo, keeps the values overwritten, in the order written.
    void undo(const Record& record, Spectrum128& machine, MachineState& state, std::vector<Redo>* redo) const;
    // Walks back record by record while stop says no; then puts the
    // machine exactly where the walk ended. Returns whether stop said yes.
    bool walk_back(Spectrum128& machine, const std::function<bool(const Record&, const MachineState&)>& stop);
    void settle(Spectrum128& machine);
    void sync(Spectrum128& machine);
    // The bytes that the step last undone by a walk back had written (its
    // new values), for the stop test of a reverse run.
    std::vector<Redo> walk_written_;

    std::vector<std::uint8_t> ring_ = std::vector<std::uint8_t>(1 << 16);  // a power of two
    std::size_t head_ = 0, size_ = 0;  // the oldest record's first byte, the bytes in use
    std::uint64_t first_ = 0, end_ = 0;  // the indices of the oldest record and of the next
    std::uint64_t edits_ = 0;            // records of RECORD_EDIT held
    std::uint64_t limit_ = DEFAULT_LIMIT;
    std::deque<Checkpoint> checkpoints_;
    bool known_ = false;   // base_ holds the machine at end_
    bool open_ = false;    // a record is being gathered (of kind_, from base_)
    MachineState base_;
    RecordKind kind_ = RECORD_STEP;
    std::vector<std::uint8_t> writes_;  // four bytes a write: page, offset low, offset high, old value
    std::vector<std::uint8_t> reads_;
    std::vector<std::uint8_t> scratch_;   // the record being written
    const std::uint8_t* feed_ = nullptr;  // the port reads of the step being replayed
    const std::uint8_t* feed_end_ = nullptr;
};

}  // namespace spectrum
