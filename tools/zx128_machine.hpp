// A ZX Spectrum 128 for checking snapshots: libspectrum reads the .z80 file,
// the z80ex emulator runs the program with the 128K memory paging of port
// 0x7FFD, and the memory and the border can be read afterwards. Used by the
// emulation tests and by the screen renderer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct _z80_cpu_context;

namespace spectrum {

inline constexpr std::size_t PAGE_SIZE = 16384;
inline constexpr std::size_t SCREEN_SIZE = 6912;  // pixels and attributes from 0x4000
inline constexpr unsigned FRAME_TSTATES = 70908;  // one 50 Hz frame of the 128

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

    // Runs until a HALT with interrupts disabled, or for at most the given
    // number of frames (an interrupt starts each frame when enabled).
    // Returns true when the program halted.
    bool run(unsigned max_frames);

    std::uint8_t read(std::uint16_t address) const;
    const std::array<std::uint8_t, PAGE_SIZE>& page(unsigned n) const { return ram_[n & 7]; }
    std::uint16_t pc() const;
    std::uint8_t border() const { return border_; }
    std::uint8_t memory_port() const { return port_7ffd_; }

    // Called by the emulator.
    std::uint8_t memory_read(std::uint16_t address) const { return read(address); }
    void memory_write(std::uint16_t address, std::uint8_t value);
    void port_write(std::uint16_t port, std::uint8_t value);

private:
    std::array<std::array<std::uint8_t, PAGE_SIZE>, 8> ram_{};
    std::array<std::uint8_t, PAGE_SIZE> rom_{};
    std::uint8_t port_7ffd_ = 0;
    std::uint8_t border_ = 0;
    _z80_cpu_context* cpu_ = nullptr;
};

}  // namespace spectrum
