#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace signemu {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// The sign's colours are either one fixed value or an effect that the sign
// varies by itself from character to character or over time.
// One byte, so a page of characters stays small and quick to scan.
enum class ColourEffect : std::uint8_t { fixed, rainbow1, rainbow2, colourMix, autocolour };

struct Colour {
    ColourEffect effect = ColourEffect::autocolour;
    Rgb rgb{};
    bool operator==(const Colour&) const = default;

    static Colour fixed(Rgb value) { return Colour{ColourEffect::fixed, value}; }
};

// The sign's fixed colours, as the LEDs show them.
namespace palette {
inline constexpr Rgb red{0xFF, 0x00, 0x00};
inline constexpr Rgb green{0x00, 0xFF, 0x00};
inline constexpr Rgb amber{0xFF, 0xB0, 0x00};
inline constexpr Rgb dimRed{0x80, 0x00, 0x00};
inline constexpr Rgb dimGreen{0x00, 0x80, 0x00};
inline constexpr Rgb brown{0x80, 0x40, 0x00};
inline constexpr Rgb orange{0xFF, 0x80, 0x00};
inline constexpr Rgb yellow{0xFF, 0xFF, 0x00};
} // namespace palette

// The one-character colour codes '1'..'9' and 'A'..'C'.
std::optional<Colour> colourFromCode(char code);

// "#RRGGBB" for a fixed colour, the effect's name ("rainbow 1", ...) otherwise.
std::string colourName(const Colour& colour);

} // namespace signemu
