// The keyboard of the Spectrum: forty keys in eight half-rows of five. A
// half-row is read through port 0xFE while its address line (A8 to A15)
// is low; a key that is down reads 0 in its bit (0 to 4).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spectrum {

struct KeyPosition {
    std::uint8_t row;  // the half-row: its address line is A8 + row
    std::uint8_t bit;
};

// A key by its name: "0" to "9", "A" to "Z", "ENTER", "SPACE", "CAPS",
// "SYMBOL"; none for any other.
std::optional<KeyPosition> find_key(std::string_view name);
// The name of the key at a place of the matrix.
std::string_view key_name(KeyPosition key);

class Keyboard {
public:
    void set(KeyPosition key, bool down);
    bool down(KeyPosition key) const { return rows_[key.row] >> key.bit & 1; }
    // Bits 0 to 4 of a read of port 0xFE with this high address byte: every
    // half-row whose line is low, ANDed; 1 where no key of them is down.
    std::uint8_t read(std::uint8_t high) const;
    // The names of the keys that are down, half-row by half-row, each
    // after a blank.
    std::string names() const;

private:
    std::array<std::uint8_t, 8> rows_{};  // the keys down, a bit each
    bool none_down_ = true;               // the usual case, read at once
};

}  // namespace spectrum
