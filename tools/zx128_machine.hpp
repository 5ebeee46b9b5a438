// A ZX Spectrum 128 for checking and debugging snapshots: libspectrum reads
// the .z80 file, the z80ex emulator runs the program with the 128K memory
// paging of port 0x7FFD and the 50 Hz frame interrupt, and the registers,
// the memory and the border can be read at any instruction boundary. Its
// keyboard, tape (with the ROM's loader served from it) and beeper are
// those of zx_keyboard, zx_tape and zx_sound. It is deterministic: the same
// snapshot run for the same steps and keys gives the same state. Used by
// the emulation tests, the screen renderer and zxrun.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "contention.hpp"
#include "zx_keyboard.hpp"
#include "zx_profile.hpp"
#include "zx_sound.hpp"
#include "zx_tape.hpp"

struct _z80_cpu_context;

namespace spectrum {

class History;

inline constexpr std::size_t PAGE_SIZE = 16384;
inline constexpr std::size_t SCREEN_SIZE = 6912;  // pixels and attributes from 0x4000
inline constexpr unsigned FRAME_TSTATES = 70908;  // one 50 Hz frame of the 128
inline constexpr unsigned INT_TSTATES = 36;       // the ULA holds INT this long at a frame's start
inline constexpr std::uint16_t LD_BYTES = 0x0556;  // the ROM's tape loader
inline constexpr std::uint16_t SA_LD_RET = 0x053F; // where it returns through: border, BREAK, EI

// One register by name, in the order of the CPU library's own list (R is
// its low seven bits there; register_value() and set_register() take R
// with all eight).
enum RegisterId : std::uint8_t {
    REG_AF, REG_BC, REG_DE, REG_HL, REG_AF_, REG_BC_, REG_DE_, REG_HL_, REG_IX, REG_IY, REG_PC, REG_SP,
    REG_I, REG_R, REG_R7, REG_IM, REG_IFF1, REG_IFF2,
};

// Told of the program's data accesses while one is set (see
// Spectrum128::set_access_watcher): memory reads and writes other than
// opcode and operand fetches, and port reads and writes, each with its value.
class AccessWatcher {
public:
    virtual ~AccessWatcher() = default;
    virtual void memory_access(bool write, std::uint16_t address, std::uint8_t value) = 0;
    virtual void port_access(bool write, std::uint16_t port, std::uint8_t value) = 0;
};

// The registers at an instruction boundary; r holds all eight bits.
struct Registers {
    std::uint16_t af, bc, de, hl, af_, bc_, de_, hl_, ix, iy, sp, pc;
    std::uint8_t i, r, im;
    bool iff1, iff2;
};

// Everything of the machine at an instruction boundary but its memory and
// its inputs (keys, tape): the registers, the CPU's hidden flags, the
// ports, the frame's time and the contention, as words that a history
// compares one by one.
enum StateWord : std::uint8_t {
    STATE_PC, STATE_AF, STATE_BC, STATE_DE, STATE_HL, STATE_SP, STATE_IX, STATE_IY,
    STATE_AF_, STATE_BC_, STATE_DE_, STATE_HL_,
    STATE_IR,       // I in the high byte, R (all eight bits) in the low
    STATE_CPU,      // IM in bits 0-1, then the CPU_ flags below
    STATE_PORTS,    // 0x7FFD in the low byte, the last value written to 0xFE in the high
    STATE_ULA,      // the border in bits 0-2, ULA_ flags, the contention's copy of I in the high byte
    STATE_TSTATE_LOW, STATE_TSTATE_HIGH,                      // T-states into the frame
    STATE_FRAMES_0, STATE_FRAMES_1, STATE_FRAMES_2, STATE_FRAMES_3,  // frames, low word first
    STATE_WORDS
};
inline constexpr std::uint16_t CPU_IFF1 = 0x04, CPU_IFF2 = 0x08;
inline constexpr std::uint16_t CPU_HALTED = 0x10;    // repeating a HALT until an interrupt
inline constexpr std::uint16_t CPU_EI_SHADOW = 0x20; // after EI: no interrupt before the next instruction
inline constexpr std::uint16_t CPU_PV_RESET = 0x40;  // after LD A,I or LD A,R: an interrupt now clears P/V
inline constexpr std::uint16_t ULA_INTERRUPT_TAKEN = 0x08, ULA_CONTENDED = 0x10;
struct MachineState {
    std::array<std::uint16_t, STATE_WORDS> words{};
    bool operator==(const MachineState&) const = default;
};

class Spectrum128 {
public:
    Spectrum128();
    ~Spectrum128();
    Spectrum128(const Spectrum128&) = delete;
    Spectrum128& operator=(const Spectrum128&) = delete;

    // Loads a 16 KB ROM image into both ROM slots; without one the ROM reads as zeros.
    bool load_rom(const std::string& path, std::string& error);
    // Reads the snapshot into the RAM pages and the registers; false with a
    // reason when libspectrum refuses it or it is no 128K snapshot.
    bool load_snapshot(const std::string& path, std::string& error);
    // Writes the machine as a version 3 .z80 snapshot of a 128K machine.
    bool save_snapshot(const std::string& path, std::string& error) const;
    // Clears the RAM and starts the CPU at 0 with the 48K BASIC ROM slot
    // paged in, as at power-on; the keys stay as they are.
    void reset();

    // Runs until a HALT with interrupts disabled, or for at most the given
    // number of frames (an interrupt starts each frame when enabled).
    // Returns true when the program halted.
    bool run(unsigned max_frames);
    // Executes one whole instruction (its prefixes included), or accepts the
    // frame interrupt when it is due; returns the T-states taken.
    // A replay of the history counts nothing: its steps were counted when they ran.
    unsigned step() { return profile_ && !replaying_ ? profiled_step() : advance(); }
    // HALT with interrupts disabled: nothing will ever happen again.
    bool stuck() const;
    bool halted() const;

    std::uint8_t read(std::uint16_t address) const {
        switch (address >> 14) {
            case 0: return rom_[address];  // both ROM slots hold the same image
            case 1: return ram_[5][address & 0x3FFF];
            case 2: return ram_[2][address & 0x3FFF];
            default: return ram_[port_7ffd_ & 7][address & 0x3FFF];
        }
    }
    // The page that holds an address: 5 and 2 for the fixed RAM, the one
    // selected through port 0x7FFD from 0xC000, -1 for the ROM.
    int page_at(std::uint16_t address) const;
    const std::array<std::uint8_t, PAGE_SIZE>& page(unsigned n) const { return ram_[n & 7]; }
    // The screen the ULA shows: page 5, or page 7 when bit 3 of 0x7FFD is set.
    const std::array<std::uint8_t, PAGE_SIZE>& shown_screen() const { return ram_[port_7ffd_ & 8 ? 7 : 5]; }
    std::uint16_t pc() const;
    std::uint16_t sp() const;
    Registers registers() const;
    std::uint16_t register_value(RegisterId id) const;
    // Sets a register for a debugger; a new PC takes a halted CPU out of its HALT.
    void set_register(RegisterId id, std::uint16_t value);
    // Writes a byte of RAM as a debugger does: from 0xC000 to the given page
    // (or the one mapped when page is -1); the ROM is left as it is.
    void poke(std::uint16_t address, std::uint8_t value, int page);
    // Whether the last step() accepted the frame interrupt.
    bool accepted_interrupt() const { return accepted_interrupt_; }
    // The watcher told of data accesses from the next step on; nullptr for none.
    void set_access_watcher(AccessWatcher* watcher) { watcher_ = watcher; }
    // Frames begun since the snapshot was loaded, and T-states into the current one.
    std::uint64_t frames() const { return frames_; }
    unsigned frame_tstate() const { return frame_tstate_; }
    std::uint8_t border() const { return border_; }
    std::uint8_t memory_port() const { return port_7ffd_; }
    // T-states since the load, at the current instruction boundary.
    std::uint64_t tstates() const { return frames_ * FRAME_TSTATES + frame_tstate_; }

    Keyboard& keyboard() { return keyboard_; }
    Tape& tape() { return tape_; }
    BeeperRecorder& sound() { return sound_; }
    // The beeper for a listener, beside the recording to a file.
    BeeperRecorder& live_sound() { return live_sound_; }
    const BeeperRecorder& live_sound() const { return live_sound_; }
    std::uint8_t port_fe() const { return port_fe_; }
    // Whether a call of LD_BYTES in the 48K BASIC ROM is served a whole
    // block from the tape (the default), or hears the tape's signal.
    void set_tape_trap(bool on) { tape_trap_ = on; }

    // Memory and I/O contention, on unless turned off; the switch takes
    // effect from the next instruction.
    bool contended() const { return contended_; }
    void set_contended(bool on);

    // The machine at this instruction boundary, and the machine set to one:
    // the CPU's hidden flags are made again by feeding it the instruction
    // that leaves them (HALT, EI, LD A,I), and so are the two bits of
    // MEMPTR that the program can see (bits 11 and 13, through the flags
    // of BIT n,(HL)) when memptr_bits is 0 or more.
    MachineState state() const;
    void set_state(const MachineState& state, int memptr_bits = -1);
    // The visible bits of MEMPTR (its high byte ANDed with 0x28), found by a
    // BIT 0,(HL) fed to the CPU, after which the machine is as it was.
    std::uint8_t memptr_bits();
    // A byte of a RAM page set directly, as a history undoes a write.
    void set_page_byte(unsigned page, std::uint16_t offset, std::uint8_t value) { ram_[page & 7][offset & 0x3FFF] = value; }
    // The history that records each step (none: nullptr). While it replays
    // steps, port reads give what they gave then, and the beeper, the tape
    // and the tape loader's trap are left alone.
    void set_history(History* history) { history_ = history; }
    void set_replaying(bool on) { replaying_ = on; }
    // The profile that counts this machine's instructions and data accesses
    // from the next step on, or none (nullptr, as it starts): the machine
    // does not own it.
    Profile* profile() const { return profile_; }
    void set_profile(Profile* profile);

    // Called by the emulator.
    std::uint8_t memory_read(std::uint16_t address) const { return read(address); }
    void note_fetch(std::uint8_t opcode) { last_opcode_ = opcode; }
    std::uint8_t fed_byte() { return feed_ != feed_end_ ? *feed_++ : 0; }
    // The accesses of the current step, for its contention and the watcher.
    void log_memory(BusKind kind, std::uint16_t address, std::uint8_t value = 0) {
        if (contended_) bus_.add(kind, contended_slot(address >> 14), false, value);
        if (watcher_ && !replaying_) watch_memory(kind, address, value);
    }
    // The data that an instruction (or an interrupt's acceptance) reads and
    // writes, while a profile is attached (its callbacks call this). Opcodes
    // come in M1 cycles and the operands are read in order after them, so a
    // read of the byte after those fetched so far is an operand (an
    // instruction that reads that byte as data is counted as not reading it).
    void profile_memory(BusKind kind, std::uint16_t address) {
        if (replaying_) return;
        if (kind == BUS_FETCH) profile_operand_ = static_cast<std::uint16_t>(address + 1);
        else if (kind == BUS_WRITE) profile_->data_written(Profile::slot(address, port_7ffd_));
        else if (address == profile_operand_) ++profile_operand_;
        else profile_->data_read(Profile::slot(address, port_7ffd_));
    }
    void log_port(std::uint16_t port) {
        if (contended_) bus_.add(BUS_PORT, contended_slot(port >> 14), (port & 1) == 0);
    }
    void watch_port(bool write, std::uint16_t port, std::uint8_t value) {
        if (watcher_ && !replaying_) watcher_->port_access(write, port, value);
    }
    void memory_write(std::uint16_t address, std::uint8_t value);
    void port_write(std::uint16_t port, std::uint8_t value);
    std::uint8_t port_read(std::uint16_t port);

private:
    // Pages 5 (at 0x4000) and 1, 3, 5 and 7 (at 0xC000) are contended.
    bool contended_slot(unsigned slot) const { return slot == 1 || (slot == 3 && (port_7ffd_ & 1)); }
    // A step without the profile's counting.
    unsigned advance();
    unsigned emulator_step();
    // The step with its T-states counted at the address where it began,
    // and a data access counted at the address it touched.
    unsigned profiled_step();
    // Tells the watcher of a data access: an opcode fetch sets how many
    // operand reads follow it, which are fetches too.
    void watch_memory(BusKind kind, std::uint16_t address, std::uint8_t value);
    // The T-state of the bus cycle under way, inside an instruction.
    std::uint64_t bus_tstates() const;
    // Does what LD_BYTES does with the tape's next block, and leaves the
    // CPU at SA_LD_RET; false at the end of the tape.
    bool load_block();
    // The history's hooks: small, so that a step without history pays a test.
    void history_before_step();
    void history_write(unsigned page, std::uint16_t offset, std::uint8_t old_value);
    std::uint8_t history_port_read(std::uint8_t value);
    // Runs the CPU on the given bytes instead of the memory (writes and
    // ports go nowhere) until an instruction is complete.
    void feed_cpu(std::initializer_list<std::uint8_t> bytes);

    std::array<std::array<std::uint8_t, PAGE_SIZE>, 8> ram_{};
    std::array<std::uint8_t, PAGE_SIZE> rom_{};
    std::uint8_t port_7ffd_ = 0;
    std::uint8_t border_ = 0;
    std::uint64_t frames_ = 0;
    unsigned frame_tstate_ = 0;
    bool interrupt_taken_ = false;  // in the current frame
    bool contended_ = true;
    BusLog bus_;
    std::uint8_t i_ = 0;  // the I register, kept here while the contention is on (only LD I,A changes it)
    unsigned op_tstates_ = 0;       // of the instruction under way, before its current part (a prefix)
    std::uint8_t port_fe_ = 0;      // the last value written to the ULA
    bool tape_trap_ = true;
    Keyboard keyboard_;
    Tape tape_;
    BeeperRecorder sound_;
    BeeperRecorder live_sound_;
    Profile* profile_ = nullptr;
    std::uint16_t profile_operand_ = 0;  // the address of the next operand byte
    bool accepted_interrupt_ = false;
    AccessWatcher* watcher_ = nullptr;
    std::uint8_t part_prefix_ = 0;     // the prefix before the part of the instruction under way
    std::uint8_t operands_left_ = 0;   // operand bytes of that part still to be fetched
    _z80_cpu_context* cpu_ = nullptr;
    History* history_ = nullptr;
    bool replaying_ = false;
    std::uint8_t last_opcode_ = 0;  // of the last opcode fetch
    bool pv_reset_ = false;         // the last instruction was LD A,I or LD A,R
    const std::uint8_t* feed_ = nullptr;  // feed_cpu's bytes
    const std::uint8_t* feed_end_ = nullptr;
};

}  // namespace spectrum
