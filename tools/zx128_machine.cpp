#include "zx128_machine.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
#include <libspectrum.h>
#include <z80ex/z80ex.h>
}

namespace spectrum {
namespace {

Z80EX_BYTE read_cb(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* machine) {
    return static_cast<Spectrum128*>(machine)->memory_read(address);
}
void write_cb(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* machine) {
    static_cast<Spectrum128*>(machine)->memory_write(address, value);
}
// No key is pressed and nothing answers on the bus.
Z80EX_BYTE port_read_cb(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
void port_write_cb(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* machine) {
    static_cast<Spectrum128*>(machine)->port_write(port, value);
}
Z80EX_BYTE int_read_cb(Z80EX_CONTEXT*, void*) { return 0xFF; }

// The callbacks that the emulator calls: each logs its access for the
// contention, then does what the callback above does.
Z80EX_BYTE logged_read_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD address, int m1, void* machine) {
    const Z80EX_BYTE value = read_cb(cpu, address, m1, machine);
    static_cast<Spectrum128*>(machine)->log_memory(m1 ? BUS_FETCH : BUS_READ, address, value);
    return value;
}
void logged_write_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD address, Z80EX_BYTE value, void* machine) {
    static_cast<Spectrum128*>(machine)->log_memory(BUS_WRITE, address);
    write_cb(cpu, address, value, machine);
}
Z80EX_BYTE logged_port_read_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD port, void* machine) {
    static_cast<Spectrum128*>(machine)->log_port(port);
    return port_read_cb(cpu, port, machine);
}
void logged_port_write_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD port, Z80EX_BYTE value, void* machine) {
    static_cast<Spectrum128*>(machine)->log_port(port);
    port_write_cb(cpu, port, value, machine);
}

bool read_file(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

Spectrum128::Spectrum128() {
    cpu_ = z80ex_create(logged_read_cb, this, logged_write_cb, this, logged_port_read_cb, this, logged_port_write_cb,
                        this, int_read_cb, this);
}

Spectrum128::~Spectrum128() { z80ex_destroy(cpu_); }

bool Spectrum128::load_rom(const std::string& path, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!read_file(path, bytes) || bytes.size() < PAGE_SIZE) {
        error = "cannot read a 16 KB ROM from " + path;
        return false;
    }
    std::copy(bytes.begin(), bytes.begin() + PAGE_SIZE, rom_.begin());
    return true;
}

bool Spectrum128::load_snapshot(const std::string& path, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!read_file(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    static const bool initialised = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
    if (!initialised) {
        error = "libspectrum_init failed";
        return false;
    }
    libspectrum_snap* snap = libspectrum_snap_alloc();
    bool ok = libspectrum_snap_read(snap, bytes.data(), bytes.size(), LIBSPECTRUM_ID_UNKNOWN, path.c_str()) ==
              LIBSPECTRUM_ERROR_NONE;
    if (!ok) error = "libspectrum cannot read " + path;
    if (ok && libspectrum_snap_machine(snap) != LIBSPECTRUM_MACHINE_128) {
        error = std::string("not a 128K snapshot: ") + libspectrum_machine_name(libspectrum_snap_machine(snap));
        ok = false;
    }
    if (ok) {
        for (unsigned n = 0; n < 8; ++n) {
            const libspectrum_byte* data = libspectrum_snap_pages(snap, static_cast<int>(n));
            if (data) std::copy(data, data + PAGE_SIZE, ram_[n].begin());
        }
        // A fresh CPU: a HALT, a prefix or an EI of the program run before does not carry over.
        z80ex_reset(cpu_);
        auto pair = [](unsigned high, unsigned low) { return static_cast<Z80EX_WORD>(high << 8 | low); };
        z80ex_set_reg(cpu_, regAF, pair(libspectrum_snap_a(snap), libspectrum_snap_f(snap)));
        z80ex_set_reg(cpu_, regBC, libspectrum_snap_bc(snap));
        z80ex_set_reg(cpu_, regDE, libspectrum_snap_de(snap));
        z80ex_set_reg(cpu_, regHL, libspectrum_snap_hl(snap));
        z80ex_set_reg(cpu_, regAF_, pair(libspectrum_snap_a_(snap), libspectrum_snap_f_(snap)));
        z80ex_set_reg(cpu_, regBC_, libspectrum_snap_bc_(snap));
        z80ex_set_reg(cpu_, regDE_, libspectrum_snap_de_(snap));
        z80ex_set_reg(cpu_, regHL_, libspectrum_snap_hl_(snap));
        z80ex_set_reg(cpu_, regIX, libspectrum_snap_ix(snap));
        z80ex_set_reg(cpu_, regIY, libspectrum_snap_iy(snap));
        z80ex_set_reg(cpu_, regSP, libspectrum_snap_sp(snap));
        z80ex_set_reg(cpu_, regPC, libspectrum_snap_pc(snap));
        z80ex_set_reg(cpu_, regI, libspectrum_snap_i(snap));
        z80ex_set_reg(cpu_, regR, libspectrum_snap_r(snap));
        z80ex_set_reg(cpu_, regR7, libspectrum_snap_r(snap) & 0x80);
        z80ex_set_reg(cpu_, regIM, libspectrum_snap_im(snap));
        z80ex_set_reg(cpu_, regIFF1, libspectrum_snap_iff1(snap));
        z80ex_set_reg(cpu_, regIFF2, libspectrum_snap_iff2(snap));
        i_ = libspectrum_snap_i(snap);
        port_7ffd_ = libspectrum_snap_out_128_memoryport(snap);
        border_ = libspectrum_snap_out_ula(snap) & 7;
        frames_ = 0;
        frame_tstate_ = 0;
        interrupt_taken_ = false;
    }
    libspectrum_snap_free(snap);
    return ok;
}

std::uint8_t Spectrum128::read(std::uint16_t address) const {
    switch (address >> 14) {
        case 0: return rom_[address];  // both ROM slots hold the same image
        case 1: return ram_[5][address & 0x3FFF];
        case 2: return ram_[2][address & 0x3FFF];
        default: return ram_[port_7ffd_ & 7][address & 0x3FFF];
    }
}

void Spectrum128::memory_write(std::uint16_t address, std::uint8_t value) {
    switch (address >> 14) {
        case 0: break;  // ROM
        case 1: ram_[5][address & 0x3FFF] = value; break;
        case 2: ram_[2][address & 0x3FFF] = value; break;
        default: ram_[port_7ffd_ & 7][address & 0x3FFF] = value; break;
    }
}

void Spectrum128::port_write(std::uint16_t port, std::uint8_t value) {
    // The 128 decodes its paging port from A15 and A1 low, and bit 5 locks it.
    if ((port & 0x8002) == 0 && (port_7ffd_ & 0x20) == 0) port_7ffd_ = value;
    if ((port & 1) == 0) border_ = value & 7;
}

int Spectrum128::page_at(std::uint16_t address) const {
    static constexpr int FIXED[] = {-1, 5, 2};
    return address >= 0xC000 ? port_7ffd_ & 7 : FIXED[address >> 14];
}

std::uint16_t Spectrum128::pc() const { return z80ex_get_reg(cpu_, regPC); }
std::uint16_t Spectrum128::sp() const { return z80ex_get_reg(cpu_, regSP); }

Registers Spectrum128::registers() const {
    auto reg = [this](Z80_REG_T r) { return static_cast<std::uint16_t>(z80ex_get_reg(cpu_, r)); };
    Registers r{};
    r.af = reg(regAF), r.bc = reg(regBC), r.de = reg(regDE), r.hl = reg(regHL);
    r.af_ = reg(regAF_), r.bc_ = reg(regBC_), r.de_ = reg(regDE_), r.hl_ = reg(regHL_);
    r.ix = reg(regIX), r.iy = reg(regIY), r.sp = reg(regSP), r.pc = reg(regPC);
    r.i = static_cast<std::uint8_t>(reg(regI));
    r.r = static_cast<std::uint8_t>((reg(regR) & 0x7F) | (reg(regR7) & 0x80));
    r.im = static_cast<std::uint8_t>(reg(regIM));
    r.iff1 = reg(regIFF1) != 0;
    r.iff2 = reg(regIFF2) != 0;
    return r;
}

void Spectrum128::set_contended(bool on) {
    contended_ = on;
    i_ = static_cast<std::uint8_t>(z80ex_get_reg(cpu_, regI));
}

bool Spectrum128::halted() const { return z80ex_doing_halt(cpu_) != 0; }

bool Spectrum128::stuck() const { return z80ex_doing_halt(cpu_) && !z80ex_get_reg(cpu_, regIFF1); }

unsigned Spectrum128::step() {
    unsigned t = 0;
    // The ULA raises INT for the first T-states of every frame; the CPU takes
    // it at the first instruction boundary in that window where it may.
    if (!interrupt_taken_ && frame_tstate_ < INT_TSTATES && z80ex_get_reg(cpu_, regIFF1)) {
        bus_.clear();
        t = static_cast<unsigned>(z80ex_int(cpu_));
        interrupt_taken_ = t != 0;
        if (t != 0 && contended_) t += interrupt_contention(bus_, frame_tstate_);
    }
    if (t == 0) t = emulator_step();
    frame_tstate_ += t;
    if (frame_tstate_ >= FRAME_TSTATES) {
        frame_tstate_ -= FRAME_TSTATES;
        ++frames_;
        interrupt_taken_ = false;
        i_ = static_cast<std::uint8_t>(z80ex_get_reg(cpu_, regI));  // (whatever set it)
    }
    return t;
}

// One instruction with its prefixes, each prefix a step of the emulator,
// and the delays of contention that each step's accesses add.
unsigned Spectrum128::emulator_step() {
    unsigned t = 0;
    std::uint8_t prefix = 0;
    do {
        bus_.clear();
        unsigned taken = static_cast<unsigned>(z80ex_step(cpu_));
        if (contended_) {
            // Most steps touch no contended address and have I below 0x40: they need no more.
            const bool ir_contended = contended_slot(i_ >> 6);
            if (bus_.any_contended || ir_contended)
                taken += instruction_contention(bus_, frame_tstate_ + t, taken, prefix, ir_contended);
            if (prefix == 0xED && bus_.count != 0 && bus_.access[0].value == 0x47)  // LD I,A
                i_ = static_cast<std::uint8_t>(z80ex_get_reg(cpu_, regI));
        }
        t += taken;
        prefix = z80ex_last_op_type(cpu_);
    } while (prefix != 0);
    return t;
}

bool Spectrum128::run(unsigned max_frames) {
    const std::uint64_t end = frames_ + max_frames;
    while (frames_ < end) {
        if (stuck()) return true;
        step();
    }
    return stuck();
}

}  // namespace spectrum
