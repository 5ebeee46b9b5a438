#include "zx128_machine.hpp"

#include "zx_history.hpp"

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
Z80EX_BYTE port_read_cb(Z80EX_CONTEXT*, Z80EX_WORD port, void* machine) {
    return static_cast<Spectrum128*>(machine)->port_read(port);
}
void port_write_cb(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* machine) {
    static_cast<Spectrum128*>(machine)->port_write(port, value);
}
Z80EX_BYTE int_read_cb(Z80EX_CONTEXT*, void*) { return 0xFF; }

// The callbacks that the emulator calls: each logs its access for the
// contention, then does what the callback above does.
Z80EX_BYTE logged_read_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD address, int m1, void* machine) {
    const Z80EX_BYTE value = read_cb(cpu, address, m1, machine);
    if (m1) static_cast<Spectrum128*>(machine)->note_fetch(value);
    static_cast<Spectrum128*>(machine)->log_memory(m1 ? BUS_FETCH : BUS_READ, address, value);
    return value;
}
void logged_write_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD address, Z80EX_BYTE value, void* machine) {
    static_cast<Spectrum128*>(machine)->log_memory(BUS_WRITE, address, value);
    write_cb(cpu, address, value, machine);
}
Z80EX_BYTE logged_port_read_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD port, void* machine) {
    static_cast<Spectrum128*>(machine)->log_port(port);
    const Z80EX_BYTE value = port_read_cb(cpu, port, machine);
    static_cast<Spectrum128*>(machine)->watch_port(false, port, value);
    return value;
}
void logged_port_write_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD port, Z80EX_BYTE value, void* machine) {
    static_cast<Spectrum128*>(machine)->log_port(port);
    static_cast<Spectrum128*>(machine)->watch_port(true, port, value);
    port_write_cb(cpu, port, value, machine);
}

// The callbacks of feed_cpu: the CPU reads the bytes given, and its writes
// and port accesses touch nothing.
Z80EX_BYTE fed_read_cb(Z80EX_CONTEXT*, Z80EX_WORD, int, void* machine) {
    return static_cast<Spectrum128*>(machine)->fed_byte();
}
void fed_write_cb(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE fed_port_read_cb(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
void fed_port_write_cb(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
// While a profile is attached, the emulator calls these instead: each does
// what the logged callback does, and counts the access.
Z80EX_BYTE profiled_read_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD address, int m1, void* machine) {
    const Z80EX_BYTE value = logged_read_cb(cpu, address, m1, machine);
    static_cast<Spectrum128*>(machine)->profile_memory(m1 ? BUS_FETCH : BUS_READ, address);
    return value;
}
void profiled_write_cb(Z80EX_CONTEXT* cpu, Z80EX_WORD address, Z80EX_BYTE value, void* machine) {
    static_cast<Spectrum128*>(machine)->profile_memory(BUS_WRITE, address);
    logged_write_cb(cpu, address, value, machine);
}
// The operand bytes that follow an opcode fetched after a prefix (0 for
// none, CB, ED, DD or FD): immediates, addresses, displacements, and for
// DD CB and FD CB the displacement and the opcode, which the Z80 reads as
// operands. The watcher does not count them as data.
constexpr std::uint8_t operand_count(std::uint8_t prefix, std::uint8_t op) {
    const unsigned x = op >> 6, z = op & 7, q = op >> 3 & 1, p = op >> 4 & 3, y = op >> 3 & 7;
    if (prefix == 0xCB) return 0;
    if (prefix == 0xED) return x == 1 && z == 3 ? 2 : 0;  // LD (nn),rr and LD rr,(nn)
    const bool indexed = prefix == 0xDD || prefix == 0xFD;
    if (indexed && op == 0xCB) return 2;
    unsigned n = 0;
    if (x == 0) {
        if (z == 0 && y >= 2) n = 1;                   // DJNZ, JR
        else if (z == 1 && q == 0) n = 2;              // LD rr,nn
        else if (z == 2 && p >= 2) n = 2;              // LD (nn),HL/A and back
        else if (z == 6) n = 1;                        // LD r,n
        if (indexed && ((z >= 4 && z <= 6 && y == 6))) ++n;  // INC, DEC, LD (IX+d)
    } else if (x == 1) {
        if (indexed && (y == 6) != (z == 6)) ++n;      // LD r,(IX+d), LD (IX+d),r; not HALT
    } else if (x == 2) {
        if (indexed && z == 6) ++n;                    // ALU A,(IX+d)
    } else {
        if (z == 2 || z == 4 || op == 0xC3 || op == 0xCD) n = 2;  // JP cc, CALL cc, JP, CALL
        else if (z == 6 || op == 0xD3 || op == 0xDB) n = 1;      // ALU A,n, OUT (n),A, IN A,(n)
    }
    return static_cast<std::uint8_t>(n);
}
static_assert(operand_count(0, 0x3E) == 1 && operand_count(0, 0x21) == 2 && operand_count(0, 0x32) == 2);
static_assert(operand_count(0xDD, 0x36) == 2 && operand_count(0xDD, 0x7E) == 1 && operand_count(0xDD, 0x76) == 0);
static_assert(operand_count(0xFD, 0x21) == 2 && operand_count(0xED, 0x4B) == 2 && operand_count(0xED, 0xB0) == 0);
static_assert(operand_count(0, 0xC9) == 0 && operand_count(0, 0x18) == 1 && operand_count(0, 0x10) == 1);

static_assert(REG_AF == static_cast<int>(regAF) && REG_PC == static_cast<int>(regPC) &&
              REG_I == static_cast<int>(regI) && REG_R7 == static_cast<int>(regR7) &&
              REG_IFF2 == static_cast<int>(regIFF2));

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
    // A longer file passes and only its first 16 KB are used; a shorter one is refused before rom_
    // is touched.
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
        port_fe_ = libspectrum_snap_out_ula(snap);
        border_ = port_fe_ & 7;
        frames_ = 0;
        // Only a version 3 file holds the T-state of its frame (libspectrum
        // makes one up for the others): a version 2 file starts a frame.
        const bool version3 = bytes.size() > 31 && bytes[6] == 0 && bytes[7] == 0 &&
                              (bytes[30] | bytes[31] << 8) >= 54;
        frame_tstate_ = version3 ? libspectrum_snap_tstates(snap) % FRAME_TSTATES : 0;
        interrupt_taken_ = false;
        pv_reset_ = false;
    }
    libspectrum_snap_free(snap);
    return ok;
}

bool Spectrum128::save_snapshot(const std::string& path, std::string& error) const {
    static const bool initialised = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
    if (!initialised) {
        error = "libspectrum_init failed";
        return false;
    }
    const Registers r = registers();
    libspectrum_snap* snap = libspectrum_snap_alloc();
    libspectrum_snap_set_machine(snap, LIBSPECTRUM_MACHINE_128);
    libspectrum_snap_set_a(snap, static_cast<libspectrum_byte>(r.af >> 8));
    libspectrum_snap_set_f(snap, static_cast<libspectrum_byte>(r.af));
    libspectrum_snap_set_bc(snap, r.bc);
    libspectrum_snap_set_de(snap, r.de);
    libspectrum_snap_set_hl(snap, r.hl);
    libspectrum_snap_set_a_(snap, static_cast<libspectrum_byte>(r.af_ >> 8));
    libspectrum_snap_set_f_(snap, static_cast<libspectrum_byte>(r.af_));
    libspectrum_snap_set_bc_(snap, r.bc_);
    libspectrum_snap_set_de_(snap, r.de_);
    libspectrum_snap_set_hl_(snap, r.hl_);
    libspectrum_snap_set_ix(snap, r.ix);
    libspectrum_snap_set_iy(snap, r.iy);
    libspectrum_snap_set_sp(snap, r.sp);
    libspectrum_snap_set_pc(snap, r.pc);  // a halted CPU stands on its HALT, which it runs again
    libspectrum_snap_set_i(snap, r.i);
    libspectrum_snap_set_r(snap, r.r);
    libspectrum_snap_set_im(snap, r.im);
    libspectrum_snap_set_iff1(snap, r.iff1);
    libspectrum_snap_set_iff2(snap, r.iff2);
    libspectrum_snap_set_out_ula(snap, port_fe_);
    libspectrum_snap_set_out_128_memoryport(snap, port_7ffd_);
    libspectrum_snap_set_tstates(snap, frame_tstate_);
    for (unsigned n = 0; n < 8; ++n) {
        libspectrum_byte* data = libspectrum_new(libspectrum_byte, PAGE_SIZE);
        std::copy(ram_[n].begin(), ram_[n].end(), data);
        libspectrum_snap_set_pages(snap, static_cast<int>(n), data);  // the snapshot frees it
    }
    libspectrum_byte* buffer = nullptr;
    std::size_t length = 0;
    int flags = 0;
    const bool written = libspectrum_snap_write(&buffer, &length, &flags, snap, LIBSPECTRUM_ID_SNAPSHOT_Z80, nullptr,
                                                0) == LIBSPECTRUM_ERROR_NONE;
    libspectrum_snap_free(snap);
    if (!written) {
        error = "libspectrum cannot write a snapshot";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(length));
    out.close();
    libspectrum_free(buffer);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

void Spectrum128::reset() {
    for (auto& page : ram_) page.fill(0);
    z80ex_reset(cpu_);
    // Both ROM slots hold the same image: the 48K BASIC slot is the one that
    // the tape loader is served in.
    port_7ffd_ = 0x10;
    port_fe_ = 0;
    border_ = 0;
    frames_ = 0;
    frame_tstate_ = 0;
    interrupt_taken_ = false;
    pv_reset_ = false;
    i_ = 0;  // the CPU reset clears I
}

void Spectrum128::memory_write(std::uint16_t address, std::uint8_t value) {
    if (address < 0x4000) return;  // ROM
    const unsigned page = static_cast<unsigned>(page_at(address));
    std::uint8_t& byte = ram_[page][address & 0x3FFF];
    if (history_ && byte != value) history_write(page, address & 0x3FFF, byte);
    byte = value;
}

void Spectrum128::port_write(std::uint16_t port, std::uint8_t value) {
    // The 128 decodes its paging port from A15 and A1 low, and bit 5 locks it.
    if ((port & 0x8002) == 0 && (port_7ffd_ & 0x20) == 0) port_7ffd_ = value;
    if ((port & 1) == 0) {
        border_ = value & 7;
        port_fe_ = value;
        if (sound_.recording() && !replaying_) sound_.write(bus_tstates(), value);
        if (live_sound_.recording() && !replaying_) live_sound_.write(bus_tstates(), value);
    }
}

// The ULA answers every even port: the keyboard's half-rows selected by the
// high byte in bits 0 to 4, EAR in bit 6 (high when the tape's signal is, or
// while bit 4 was last written high, as on an issue 3 board), 1 in bits 5
// and 7. Nothing else answers: the bus reads 0xFF.
std::uint8_t Spectrum128::port_read(std::uint16_t port) {
    if (replaying_) return history_->replayed_port_read();
    if (port & 1) return history_port_read(0xFF);
    const bool ear = (port_fe_ & 0x10) || (tape_.inserted() && tape_.level(bus_tstates()));
    return history_port_read(
        static_cast<std::uint8_t>(0xA0 | (ear ? 0x40 : 0) | keyboard_.read(static_cast<std::uint8_t>(port >> 8))));
}

// The history's hooks.
void Spectrum128::history_before_step() {
    if (history_ && !replaying_) history_->before_step(*this);
}
void Spectrum128::history_write(unsigned page, std::uint16_t offset, std::uint8_t old_value) {
    if (!replaying_) history_->note_write(page, offset, old_value);
}
std::uint8_t Spectrum128::history_port_read(std::uint8_t value) {
    if (history_) history_->note_port_read(value);
    return value;
}

std::uint64_t Spectrum128::bus_tstates() const {
    return tstates() + op_tstates_ + static_cast<unsigned>(z80ex_op_tstate(cpu_));
}

// The ROM's loader reads a flag byte, then DE bytes to IX on (or compares
// them when the carry was clear on entry), then the parity byte; the carry
// is set when the flag matched and the exclusive or of all the bytes read
// is 0. The registers are left as the routine leaves them.
bool Spectrum128::load_block() {
    const std::vector<std::uint8_t>* block = tape_.take_block(tstates());
    if (block == nullptr) return false;
    const auto reg = [this](Z80_REG_T r) { return static_cast<unsigned>(z80ex_get_reg(cpu_, r)); };
    const auto flag = static_cast<std::uint8_t>(reg(regAF) >> 8);
    const bool load = reg(regAF) & 1;
    unsigned ix = reg(regIX), de = reg(regDE);
    std::uint8_t parity = 0, last = 1;
    bool ok = true, first = true, flag_matched = false;
    for (std::size_t i = 0;; ++i) {
        if (i == block->size()) {  // the signal ends: the routine gives up
            ok = false;
            break;
        }
        last = (*block)[i];
        parity ^= last;
        if (de == 0) break;
        if (first) {
            first = false;
            ok = flag_matched = last == flag;
        } else if (load) {
            memory_write(static_cast<std::uint16_t>(ix), last);
        } else if (read(static_cast<std::uint16_t>(ix)) != last) {
            ok = false;
        }
        if (!ok) break;
        if (i > 0) {
            ix = (ix + 1) & 0xFFFF;
            --de;
        }
    }
    // At the end: LD A,H / CP 1, H being the parity; B is the timing
    // constant of a bit, C the border bits and the EAR level after the flag
    // byte's last edge (low on this tape), its bit 7 lost to the flag's test.
    unsigned af = 0;
    if (ok) {
        const unsigned result = (parity - 1u) & 0xFF;
        const unsigned f = (result & 0x80) | (result == 0 ? 0x40 : 0) | ((parity & 0x0F) == 0 ? 0x10 : 0) |
                           (parity == 0x80 ? 0x04 : 0) | 0x02 | (parity == 0 ? 0x01 : 0);
        af = static_cast<unsigned>(parity) << 8 | f;
    }
    z80ex_set_reg(cpu_, regAF, static_cast<Z80EX_WORD>(af));
    // The flag byte's test leaves A' that C, and F' Z, P, the bits 3 and 5
    // of A' and the carry of the entry; a verified byte leaves the zero of
    // its comparison and Z and P.
    if (flag_matched) z80ex_set_reg(cpu_, regAF_, load ? 0x5E4D : 0x0044);
    z80ex_set_reg(cpu_, regBC, 0xB05E);
    z80ex_set_reg(cpu_, regDE, static_cast<Z80EX_WORD>(de));
    z80ex_set_reg(cpu_, regHL, static_cast<Z80EX_WORD>(parity << 8 | last));
    z80ex_set_reg(cpu_, regIX, static_cast<Z80EX_WORD>(ix));
    z80ex_set_reg(cpu_, regIFF1, 0);
    z80ex_set_reg(cpu_, regIFF2, 0);
    z80ex_set_reg(cpu_, regPC, SA_LD_RET);
    return true;
}

int Spectrum128::page_at(std::uint16_t address) const {
    static constexpr int FIXED[] = {-1, 5, 2};
    return address >= 0xC000 ? port_7ffd_ & 7 : FIXED[address >> 14];
}

std::uint16_t Spectrum128::register_value(RegisterId id) const {
    if (id == REG_R)
        return static_cast<std::uint16_t>((z80ex_get_reg(cpu_, regR) & 0x7F) | (z80ex_get_reg(cpu_, regR7) & 0x80));
    return z80ex_get_reg(cpu_, static_cast<Z80_REG_T>(id));
}

void Spectrum128::set_register(RegisterId id, std::uint16_t value) {
    if (id == REG_PC && z80ex_doing_halt(cpu_)) {
        // The library keeps its HALT until an interrupt: a fresh CPU with the
        // same registers leaves it (MEMPTR and an EI just before are lost).
        Z80EX_WORD saved[REG_IFF2 + 1];
        for (int r = 0; r <= REG_IFF2; ++r) saved[r] = z80ex_get_reg(cpu_, static_cast<Z80_REG_T>(r));
        z80ex_reset(cpu_);
        for (int r = 0; r <= REG_IFF2; ++r) z80ex_set_reg(cpu_, static_cast<Z80_REG_T>(r), saved[r]);
    }
    if (id == REG_R) {
        z80ex_set_reg(cpu_, regR, value & 0xFF);
        z80ex_set_reg(cpu_, regR7, value & 0x80);
        return;
    }
    z80ex_set_reg(cpu_, static_cast<Z80_REG_T>(id), value);
    if (id == REG_I) i_ = static_cast<std::uint8_t>(value);
}

void Spectrum128::poke(std::uint16_t address, std::uint8_t value, int page) {
    if (address < 0x4000) return;
    if (address >= 0xC000 && page >= 0) ram_[page & 7][address & 0x3FFF] = value;
    else memory_write(address, value);
}

void Spectrum128::watch_memory(BusKind kind, std::uint16_t address, std::uint8_t value) {
    if (kind == BUS_FETCH) {
        operands_left_ = operand_count(part_prefix_, value);
    } else if (kind == BUS_READ && operands_left_ != 0) {
        --operands_left_;
    } else {
        watcher_->memory_access(kind == BUS_WRITE, address, value);
    }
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

MachineState Spectrum128::state() const {
    const auto reg = [this](Z80_REG_T r) { return static_cast<std::uint16_t>(z80ex_get_reg(cpu_, r)); };
    MachineState s;
    auto& w = s.words;
    w[STATE_PC] = reg(regPC), w[STATE_AF] = reg(regAF), w[STATE_BC] = reg(regBC), w[STATE_DE] = reg(regDE);
    w[STATE_HL] = reg(regHL), w[STATE_SP] = reg(regSP), w[STATE_IX] = reg(regIX), w[STATE_IY] = reg(regIY);
    w[STATE_AF_] = reg(regAF_), w[STATE_BC_] = reg(regBC_), w[STATE_DE_] = reg(regDE_), w[STATE_HL_] = reg(regHL_);
    w[STATE_IR] = static_cast<std::uint16_t>(reg(regI) << 8 | (reg(regR) & 0x7F) | (reg(regR7) & 0x80));
    const bool iff1 = reg(regIFF1) != 0;
    // Between instructions no prefix is pending, so an interrupt is refused
    // with IFF1 set only in the shadow of an EI.
    w[STATE_CPU] = static_cast<std::uint16_t>(reg(regIM) | (iff1 ? CPU_IFF1 : 0) | (reg(regIFF2) ? CPU_IFF2 : 0) |
                                              (z80ex_doing_halt(cpu_) ? CPU_HALTED : 0) |
                                              (iff1 && !z80ex_int_possible(cpu_) ? CPU_EI_SHADOW : 0) |
                                              (pv_reset_ ? CPU_PV_RESET : 0));
    w[STATE_PORTS] = static_cast<std::uint16_t>(port_7ffd_ | port_fe_ << 8);
    w[STATE_ULA] = static_cast<std::uint16_t>(border_ | (interrupt_taken_ ? ULA_INTERRUPT_TAKEN : 0) |
                                              (contended_ ? ULA_CONTENDED : 0) | i_ << 8);
    w[STATE_TSTATE_LOW] = static_cast<std::uint16_t>(frame_tstate_), w[STATE_TSTATE_HIGH] = static_cast<std::uint16_t>(frame_tstate_ >> 16);
    for (unsigned n = 0; n < 4; ++n) w[STATE_FRAMES_0 + n] = static_cast<std::uint16_t>(frames_ >> (16 * n));
    return s;
}

void Spectrum128::feed_cpu(std::initializer_list<std::uint8_t> bytes) {
    feed_ = bytes.begin();
    feed_end_ = bytes.end();
    z80ex_set_memread_callback(cpu_, fed_read_cb, this);
    z80ex_set_memwrite_callback(cpu_, fed_write_cb, this);
    z80ex_set_portread_callback(cpu_, fed_port_read_cb, this);
    z80ex_set_portwrite_callback(cpu_, fed_port_write_cb, this);
    do z80ex_step(cpu_);
    while (z80ex_last_op_type(cpu_) != 0);
    z80ex_set_memread_callback(cpu_, logged_read_cb, this);
    z80ex_set_memwrite_callback(cpu_, logged_write_cb, this);
    z80ex_set_portread_callback(cpu_, logged_port_read_cb, this);
    z80ex_set_portwrite_callback(cpu_, logged_port_write_cb, this);
    feed_ = feed_end_ = nullptr;
}

void Spectrum128::set_state(const MachineState& state, int memptr_bits) {
    const auto& w = state.words;
    // A reset is the only way to clear the CPU's HALT and the shadows of EI
    // and LD A,I; MEMPTR it leaves alone.
    z80ex_reset(cpu_);
    if (memptr_bits >= 0) feed_cpu({0xC3, 0x00, static_cast<std::uint8_t>(memptr_bits & 0x28)});  // JP nn: MEMPTR = nn
    if (w[STATE_CPU] & CPU_HALTED) feed_cpu({0x76});
    if (w[STATE_CPU] & CPU_EI_SHADOW) feed_cpu({0xFB});
    if (w[STATE_CPU] & CPU_PV_RESET) feed_cpu({0xED, 0x57});
    const auto set = [this](Z80_REG_T r, unsigned value) { z80ex_set_reg(cpu_, r, static_cast<Z80EX_WORD>(value)); };
    set(regPC, w[STATE_PC]), set(regAF, w[STATE_AF]), set(regBC, w[STATE_BC]), set(regDE, w[STATE_DE]);
    set(regHL, w[STATE_HL]), set(regSP, w[STATE_SP]), set(regIX, w[STATE_IX]), set(regIY, w[STATE_IY]);
    set(regAF_, w[STATE_AF_]), set(regBC_, w[STATE_BC_]), set(regDE_, w[STATE_DE_]), set(regHL_, w[STATE_HL_]);
    set(regI, w[STATE_IR] >> 8), set(regR, w[STATE_IR] & 0x7F), set(regR7, w[STATE_IR] & 0x80);
    set(regIM, w[STATE_CPU] & 3), set(regIFF1, (w[STATE_CPU] & CPU_IFF1) != 0), set(regIFF2, (w[STATE_CPU] & CPU_IFF2) != 0);
    pv_reset_ = (w[STATE_CPU] & CPU_PV_RESET) != 0;
    port_7ffd_ = static_cast<std::uint8_t>(w[STATE_PORTS]);
    port_fe_ = static_cast<std::uint8_t>(w[STATE_PORTS] >> 8);
    border_ = static_cast<std::uint8_t>(w[STATE_ULA] & 7);
    interrupt_taken_ = (w[STATE_ULA] & ULA_INTERRUPT_TAKEN) != 0;
    contended_ = (w[STATE_ULA] & ULA_CONTENDED) != 0;
    i_ = static_cast<std::uint8_t>(w[STATE_ULA] >> 8);
    frame_tstate_ = static_cast<unsigned>(w[STATE_TSTATE_LOW] | w[STATE_TSTATE_HIGH] << 16);
    frames_ = 0;
    for (unsigned n = 0; n < 4; ++n) frames_ |= static_cast<std::uint64_t>(w[STATE_FRAMES_0 + n]) << (16 * n);
}

std::uint8_t Spectrum128::memptr_bits() {
    const MachineState before = state();
    feed_cpu({0xCB, 0x46, 0x00});  // BIT 0,(HL): F gets bits 3 and 5 of MEMPTR's high byte
    const auto bits = static_cast<std::uint8_t>(z80ex_get_reg(cpu_, regAF) & 0x28);
    set_state(before, bits);
    return bits;
}

void Spectrum128::set_contended(bool on) {
    contended_ = on;
    i_ = static_cast<std::uint8_t>(z80ex_get_reg(cpu_, regI));
}

// A run without a profile pays nothing for it: the counting callbacks are
// in place only while one is attached.
void Spectrum128::set_profile(Profile* profile) {
    profile_ = profile;
    z80ex_set_memread_callback(cpu_, profile ? profiled_read_cb : logged_read_cb, this);
    z80ex_set_memwrite_callback(cpu_, profile ? profiled_write_cb : logged_write_cb, this);
}

bool Spectrum128::halted() const { return z80ex_doing_halt(cpu_) != 0; }

bool Spectrum128::stuck() const { return z80ex_doing_halt(cpu_) && !z80ex_get_reg(cpu_, regIFF1); }

unsigned Spectrum128::advance() {
    history_before_step();
    unsigned t = 0;
    accepted_interrupt_ = false;
    part_prefix_ = operands_left_ = 0;
    // The ULA raises INT for the first T-states of every frame; the CPU takes
    // it at the first instruction boundary in that window where it may.
    if (!interrupt_taken_ && frame_tstate_ < INT_TSTATES && z80ex_get_reg(cpu_, regIFF1)) {
        bus_.clear();
        t = static_cast<unsigned>(z80ex_int(cpu_));
        interrupt_taken_ = accepted_interrupt_ = t != 0;
        if (t != 0) pv_reset_ = false;
        if (t != 0 && contended_) t += interrupt_contention(bus_, frame_tstate_);
    }
    const bool trap = t == 0 && tape_trap_ && !replaying_ && tape_.inserted() && (port_7ffd_ & 0x10) &&
                      pc() == LD_BYTES && load_block();
    if (trap && history_) history_->note_trap();
    if (t == 0 && !trap) t = emulator_step();
    frame_tstate_ += t;
    if (frame_tstate_ >= FRAME_TSTATES) {
        frame_tstate_ -= FRAME_TSTATES;
        ++frames_;
        interrupt_taken_ = false;
        i_ = static_cast<std::uint8_t>(z80ex_get_reg(cpu_, regI));  // (whatever set it)
    }
    return t;
}

// A step that began at PC: an interrupt accepted there, the HALT waiting
// there, or the instruction there. The tape's trap, which runs no
// instruction and takes no time, is no execution.
unsigned Spectrum128::profiled_step() {
    const std::uint16_t at = pc();
    const unsigned slot = Profile::slot(at, port_7ffd_);
    const bool waiting = read(at) == 0x76 && halted();  // a halted CPU stands on its HALT
    const bool interrupt_due = !interrupt_taken_;
    const unsigned t = advance();
    if (interrupt_due && interrupt_taken_) profile_->interrupted(slot, t);
    else if (waiting) profile_->waited(slot, t);
    else if (t != 0) profile_->executed(slot, t);
    return t;
}

// One instruction with its prefixes, each prefix a step of the emulator,
// and the delays of contention that each step's accesses add.
unsigned Spectrum128::emulator_step() {
    unsigned t = 0;
    std::uint8_t prefix = 0;
    do {
        bus_.clear();
        op_tstates_ = t;  // the prefixes before this part, for the beeper's and the tape's times
        part_prefix_ = prefix;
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
        pv_reset_ = prefix == 0xED && (last_opcode_ | 0x08) == 0x5F;  // LD A,I or LD A,R
        prefix = z80ex_last_op_type(cpu_);
    } while (prefix != 0);
    op_tstates_ = 0;
    return t;
}

bool Spectrum128::run(unsigned max_frames) {
    // Frame ends are counted, so a run begun in mid-frame spends its first frame on the remainder.
    const std::uint64_t end = frames_ + max_frames;
    while (frames_ < end) {
        if (stuck()) return true;
        step();
    }
    return stuck();
}

}  // namespace spectrum
