/*
 * Works out the LED colour for one character at one moment. Fixed colours return their own value.
 * The rainbow effects index a six-colour table by the character's place plus a time step that
 * grows every colourStepMs, so the colours travel along the line.
 */
#include "show/colour_effects.h"

#include <array>
#include <cstddef>

namespace signemu {
namespace {

using namespace palette;

constexpr std::array<Rgb, 6> rainbow{red, orange, yellow, green, Rgb{0x40, 0x80, 0xFF}, Rgb{0xB0, 0x40, 0xFF}};
constexpr std::array<Rgb, 4> mix{red, green, amber, orange};

} // namespace

Rgb colourAt(const Colour& colour, int charIndex, long long elapsedMs)
{
    // Negative times and places count as zero, so the casts to size_t never wrap.
    const auto step = static_cast<std::size_t>(elapsedMs < 0 ? 0 : elapsedMs / colourStepMs);
    const auto index = static_cast<std::size_t>(charIndex < 0 ? 0 : charIndex);
    switch (colour.effect) {
    case ColourEffect::fixed:
        return colour.rgb;
    case ColourEffect::rainbow1:
        return rainbow[(index + step) % rainbow.size()];
    case ColourEffect::rainbow2:
        return rainbow[(index / 2 + step) % rainbow.size()];
    case ColourEffect::colourMix:
        // Colour mix ignores time: index 0 gives (0*7+3)%4 = 3, orange; index 1 gives 10%4 = 2,
        // amber.
        return mix[(index * 7 + 3) % mix.size()];
    case ColourEffect::autocolour:
        return amber; // the sign's own choice; amber reads well
    }
    return amber;
}

} // namespace signemu
