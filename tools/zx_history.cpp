#include "zx_history.hpp"

#include <algorithm>
#include <bit>

namespace spectrum {
namespace {

// A record in the log:
//   mask      3 bytes: bit n set when state word n changed (its old value follows)
//   info      1 byte: the write count in bits 0-3 (15: a 4-byte count follows),
//             the port read count in bits 4-5 (3: a 4-byte count follows), the kind in bits 6-7
//   [counts]  the 4-byte counts, writes first
//   writes    4 bytes each: page, offset low, offset high, old value
//   reads     1 byte each: what each port read gave
//   words     2 bytes each, low byte first, in the order of the state words
//   length    the record's length, 1 byte when below 255, else 4 bytes and then 255
constexpr unsigned WRITE_BYTES = 4;
constexpr unsigned MANY_WRITES = 15, MANY_READS = 3;
constexpr std::uint8_t LONG_RECORD = 255;
static_assert(STATE_WORDS <= 24, "the mask has 24 bits");

void put32(std::vector<std::uint8_t>& out, std::size_t value) {
    for (unsigned n = 0; n < 4; ++n) out.push_back(static_cast<std::uint8_t>(value >> (8 * n)));
}

bool halted(const MachineState& state) { return (state.words[STATE_CPU] & CPU_HALTED) != 0; }

}  // namespace

MemoryChange PastStep::write(std::size_t n) const {
    const std::size_t at = writes_at + n * WRITE_BYTES;
    return {history->byte_at(at),
            static_cast<std::uint16_t>(history->byte_at(at + 1) | history->byte_at(at + 2) << 8),
            history->byte_at(at + 3)};
}

void History::clear() {
    head_ = size_ = 0;
    first_ = end_ = edits_ = 0;
    checkpoints_.clear();
    known_ = open_ = false;
    writes_.clear();
    reads_.clear();
}

void History::set_limit(std::uint64_t limit) {
    limit_ = std::max(limit, MINIMUM_LIMIT);
    drop_oldest();
}

std::uint64_t History::held() const { return end_ - first_ - edits_ + (open_ && kind_ != RECORD_EDIT ? 1 : 0); }

std::size_t History::bytes() const {
    return size_ + checkpoints_.size() * sizeof(Checkpoint) + writes_.size() + reads_.size();
}

// Closes the record gathered since the last boundary, opens the step's own,
// and every CHECKPOINT_INTERVAL records notes MEMPTR's bits.
void History::before_step(Spectrum128& machine) {
    const MachineState now = machine.state();
    if (!open_ && known_ && now != base_) {  // a command changed the machine since the last record
        open_ = true;
        kind_ = RECORD_EDIT;
    }
    if (open_) finish_record(now);
    base_ = now;
    known_ = true;
    drop_oldest();
    if (checkpoints_.empty() || end_ - checkpoints_.back().index >= CHECKPOINT_INTERVAL)
        checkpoints_.push_back({end_, machine.memptr_bits()});
    open_ = true;
    kind_ = RECORD_STEP;
}

void History::note_write(unsigned page, std::uint16_t offset, std::uint8_t old_value) {
    if (!open_) {
        if (!known_) return;  // nothing to undo it to
        open_ = true;
        kind_ = RECORD_EDIT;
    }
    writes_.insert(writes_.end(), {static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(offset),
                                   static_cast<std::uint8_t>(offset >> 8), old_value});
}

void History::finish_record(const MachineState& after) {
    std::vector<std::uint8_t>& record = scratch_;
    record.clear();
    std::uint32_t mask = 0;
    for (unsigned n = 0; n < STATE_WORDS; ++n)
        if (base_.words[n] != after.words[n]) mask |= 1u << n;
    const std::size_t write_count = writes_.size() / WRITE_BYTES;
    record.reserve(16 + writes_.size() + reads_.size() + 2 * STATE_WORDS);
    record.insert(record.end(), {static_cast<std::uint8_t>(mask), static_cast<std::uint8_t>(mask >> 8),
                                 static_cast<std::uint8_t>(mask >> 16)});
    const unsigned writes_field = write_count < MANY_WRITES ? static_cast<unsigned>(write_count) : MANY_WRITES;
    const unsigned reads_field = reads_.size() < MANY_READS ? static_cast<unsigned>(reads_.size()) : MANY_READS;
    record.push_back(static_cast<std::uint8_t>(writes_field | reads_field << 4 | kind_ << 6));
    if (writes_field == MANY_WRITES) put32(record, write_count);
    if (reads_field == MANY_READS) put32(record, reads_.size());
    record.insert(record.end(), writes_.begin(), writes_.end());
    record.insert(record.end(), reads_.begin(), reads_.end());
    for (unsigned n = 0; n < STATE_WORDS; ++n)
        if (mask >> n & 1) record.insert(record.end(), {static_cast<std::uint8_t>(base_.words[n]),
                                                         static_cast<std::uint8_t>(base_.words[n] >> 8)});
    const std::size_t length = record.size() + 1;
    if (length < LONG_RECORD) {
        record.push_back(static_cast<std::uint8_t>(length));
    } else {
        put32(record, length + 4);
        record.push_back(LONG_RECORD);
    }
    append(record);
    if (kind_ == RECORD_EDIT) ++edits_;
    ++end_;
    writes_.clear();
    reads_.clear();
    open_ = false;
}

void History::append(const std::vector<std::uint8_t>& bytes) {
    if (size_ + bytes.size() > ring_.size()) {  // grow, the oldest record first again
        std::size_t capacity = ring_.size();
        while (size_ + bytes.size() > capacity) capacity *= 2;
        std::vector<std::uint8_t> grown(capacity);
        for (std::size_t i = 0; i < size_; ++i) grown[i] = byte_at(i);
        ring_.swap(grown);
        head_ = 0;
    }
    const std::size_t mask = ring_.size() - 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) ring_[(head_ + size_ + i) & mask] = bytes[i];
    size_ += bytes.size();
}

// Drops the oldest run between two checkpoints while the records after it
// are enough, so that the oldest record always has a checkpoint.
void History::drop_oldest() {
    while (checkpoints_.size() >= 2 && end_ - checkpoints_[1].index >= limit_) {
        for (; first_ < checkpoints_[1].index; ++first_) {
            const Record record = record_from(0);
            if (record.kind == RECORD_EDIT) --edits_;
            head_ = (head_ + record.end) & (ring_.size() - 1);
            size_ -= record.end;
        }
        checkpoints_.pop_front();
    }
}

History::Record History::record_from(std::size_t start) const {
    Record r{};
    r.start = start;
    r.mask = static_cast<std::uint32_t>(byte_at(start) | byte_at(start + 1) << 8 | byte_at(start + 2) << 16);
    const std::uint8_t info = byte_at(start + 3);
    r.kind = static_cast<RecordKind>(info >> 6);
    std::size_t at = start + 4;
    const auto get32 = [this, &at] {
        std::size_t value = 0;
        for (unsigned n = 0; n < 4; ++n) value |= static_cast<std::size_t>(byte_at(at++)) << (8 * n);
        return value;
    };
    r.write_count = info & 15;
    r.read_count = info >> 4 & 3;
    if (r.write_count == MANY_WRITES) r.write_count = get32();
    if (r.read_count == MANY_READS) r.read_count = get32();
    r.writes_at = at;
    r.reads_at = r.writes_at + r.write_count * WRITE_BYTES;
    r.words_at = r.reads_at + r.read_count;
    const std::size_t words_end = r.words_at + 2 * static_cast<std::size_t>(std::popcount(r.mask));
    r.end = words_end + (words_end + 1 - start < LONG_RECORD ? 1 : 5);
    return r;
}

History::Record History::record_before(std::size_t end) const {
    std::size_t length = byte_at(end - 1);
    if (length == LONG_RECORD) {
        length = 0;
        for (unsigned n = 0; n < 4; ++n) length |= static_cast<std::size_t>(byte_at(end - 5 + n)) << (8 * n);
    }
    return record_from(end - length);
}

void History::undo(const Record& record, Spectrum128& machine, MachineState& state,
                   std::vector<Redo>* redo) const {
    for (std::size_t n = record.write_count; n-- > 0;) {
        const std::size_t at = record.writes_at + n * WRITE_BYTES;
        const unsigned page = byte_at(at);
        const auto offset = static_cast<std::uint16_t>(byte_at(at + 1) | byte_at(at + 2) << 8);
        if (redo) redo->push_back({static_cast<std::uint8_t>(page), offset, machine.page(page)[offset], 0});
        machine.set_page_byte(page, offset, byte_at(at + 3));
    }
    if (redo) std::reverse(redo->begin(), redo->end());
    std::size_t at = record.words_at;
    for (unsigned n = 0; n < STATE_WORDS; ++n)
        if (record.mask >> n & 1) {
            state.words[n] = static_cast<std::uint16_t>(byte_at(at) | byte_at(at + 1) << 8);
            at += 2;
        }
}

void History::sync(Spectrum128& machine) {
    if (!known_) return;
    const MachineState now = machine.state();
    if (!open_ && now != base_) {
        open_ = true;
        kind_ = RECORD_EDIT;
    }
    if (open_) finish_record(now);
    base_ = now;
}

bool History::walk_back(Spectrum128& machine, const std::function<bool(const Record&, const MachineState&)>& stop) {
    sync(machine);
    if (!known_) return false;
    bool stopped = false;
    while (end_ > first_ && !stopped) {
        const Record record = record_before(size_);
        walk_written_.clear();
        undo(record, machine, base_, &walk_written_);
        size_ = record.start;
        --end_;
        if (record.kind == RECORD_EDIT) --edits_;
        stopped = stop(record, base_);
    }
    while (!checkpoints_.empty() && checkpoints_.back().index > end_) checkpoints_.pop_back();
    settle(machine);
    return stopped;
}

// Sets the machine to base_, with its hidden state: from the last
// checkpoint, whose records are undone in memory (their new values kept),
// the machine runs forward step by step, each step's port reads fed from
// the log, and after each the bytes and words it should have left are
// checked (and set, should a command have changed them between steps).
void History::settle(Spectrum128& machine) {
    const Checkpoint checkpoint = checkpoints_.back();
    std::vector<ReplayStep> steps(end_ - checkpoint.index);
    MachineState state = base_;
    std::size_t end = size_;
    for (std::size_t n = steps.size(); n-- > 0;) {
        const Record record = record_before(end);
        ReplayStep& step = steps[n];
        undo(record, machine, state, &step.writes);
        step.before = state;
        step.kind = record.kind;
        for (std::size_t i = 0; i < record.read_count; ++i) step.reads.push_back(byte_at(record.reads_at + i));
        end = record.start;
    }
    machine.set_state(steps.empty() ? base_ : steps.front().before, checkpoint.memptr_bits);
    machine.set_replaying(true);
    for (std::size_t n = 0; n < steps.size(); ++n) {
        const ReplayStep& step = steps[n];
        feed_ = step.reads.data();
        feed_end_ = feed_ + step.reads.size();
        if (step.kind == RECORD_STEP) machine.step();
        bool same = true;
        for (const Redo& change : step.writes) {
            same = same && machine.page(change.page)[change.offset] == change.new_value;
            machine.set_page_byte(change.page, change.offset, change.new_value);
        }
        const MachineState& after = n + 1 < steps.size() ? steps[n + 1].before : base_;
        if (!same || machine.state() != after) machine.set_state(after, machine.memptr_bits());
    }
    machine.set_replaying(false);
    feed_ = feed_end_ = nullptr;
}

bool History::back(Spectrum128& machine, std::uint64_t count) {
    std::uint64_t done = 0;
    if (count == 0) return true;
    return walk_back(machine, [&done, count](const Record& record, const MachineState& before) {
        return record.kind != RECORD_EDIT && !halted(before) && ++done == count;
    });
}

bool History::reverse(Spectrum128& machine, const StopTest& stop) {
    return walk_back(machine, [this, &stop](const Record& record, const MachineState& before) {
        if (record.kind == RECORD_EDIT || halted(before)) return false;
        return stop(PastStep{before, record.kind, record.write_count, this, record.writes_at});
    });
}

}  // namespace spectrum
