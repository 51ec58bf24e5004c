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

// The one-character colour codes '1'..'9' and 'A'..'C'.
std::optional<Colour> colourFromCode(char code);

// "#RRGGBB" for a fixed colour, the effect's name ("rainbow 1", ...) otherwise.
std::string colourName(const Colour& colour);

// Colour effects that change over time move on every this many ms.
inline constexpr long colourStepMs = 250;

// True for the effects whose LEDs change colour as time passes.
inline bool colourVariesOverTime(const Colour& colour)
{
    return colour.effect == ColourEffect::rainbow1 || colour.effect == ColourEffect::rainbow2;
}

// The value an LED shows for a character of this colour: effects pick from
// the palette by the character's place and the time, so they visibly cycle.
Rgb colourAt(const Colour& colour, int charIndex, long elapsedMs);

} // namespace signemu
