#include "zx_keyboard.hpp"

namespace spectrum {
namespace {

// The keys of each half-row from bit 0 to bit 4, by the address line that
// selects it, A8 to A15.
constexpr std::string_view MATRIX[8][5] = {
    {"CAPS", "Z", "X", "C", "V"},       // A8  (0xFEFE)
    {"A", "S", "D", "F", "G"},          // A9  (0xFDFE)
    {"Q", "W", "E", "R", "T"},          // A10 (0xFBFE)
    {"1", "2", "3", "4", "5"},          // A11 (0xF7FE)
    {"0", "9", "8", "7", "6"},          // A12 (0xEFFE)
    {"P", "O", "I", "U", "Y"},          // A13 (0xDFFE)
    {"ENTER", "L", "K", "J", "H"},      // A14 (0xBFFE)
    {"SPACE", "SYMBOL", "M", "N", "B"}, // A15 (0x7FFE)
};

}  // namespace

std::optional<KeyPosition> find_key(std::string_view name) {
    for (std::uint8_t row = 0; row < 8; ++row)
        for (std::uint8_t bit = 0; bit < 5; ++bit)
            if (MATRIX[row][bit] == name) return KeyPosition{row, bit};
    return std::nullopt;
}

std::string_view key_name(KeyPosition key) { return MATRIX[key.row & 7][key.bit % 5]; }

void Keyboard::set(KeyPosition key, bool down) {
    const auto mask = static_cast<std::uint8_t>(1u << key.bit);
    rows_[key.row] = static_cast<std::uint8_t>(down ? rows_[key.row] | mask : rows_[key.row] & ~mask);
    none_down_ = names().empty();
}

std::uint8_t Keyboard::read(std::uint8_t high) const {
    if (none_down_) return 0x1F;
    std::uint8_t down = 0;
    for (unsigned row = 0; row < 8; ++row)
        if (!(high >> row & 1)) down |= rows_[row];
    return static_cast<std::uint8_t>(~down & 0x1F);
}

std::string Keyboard::names() const {
    std::string out;
    for (std::uint8_t row = 0; row < 8; ++row)
        for (std::uint8_t bit = 0; bit < 5; ++bit)
            if (rows_[row] >> bit & 1) out.append(" ").append(MATRIX[row][bit]);
    return out;
}

}  // namespace spectrum
