/*
 * Maps a one-character code to a Colour, names a Colour for display, and picks the RGB a character
 * shows at a moment. colourFromCode gives a fixed colour for '1' to '8', an effect for '9' to 'C',
 * and nothing for any other code. colourAt turns an effect into a palette entry chosen from the
 * character's position and the time elapsed in steps of colourStepMs.
 */
#include "colour.h"

#include <array>
#include <cstdio>

namespace signemu {
namespace {

constexpr Rgb red{0xFF, 0x00, 0x00};
constexpr Rgb green{0x00, 0xFF, 0x00};
constexpr Rgb amber{0xFF, 0xB0, 0x00};
constexpr Rgb dimRed{0x80, 0x00, 0x00};
constexpr Rgb dimGreen{0x00, 0x80, 0x00};
constexpr Rgb brown{0x80, 0x40, 0x00};
constexpr Rgb orange{0xFF, 0x80, 0x00};
constexpr Rgb yellow{0xFF, 0xFF, 0x00};

constexpr std::array<Rgb, 6> rainbow{red, orange, yellow, green, Rgb{0x40, 0x80, 0xFF}, Rgb{0xB0, 0x40, 0xFF}};
constexpr std::array<Rgb, 4> mix{red, green, amber, orange};

} // namespace

std::optional<Colour> colourFromCode(char code)
{
    switch (code) {
    case '1':
        return Colour::fixed(red);
    case '2':
        return Colour::fixed(green);
    case '3':
        return Colour::fixed(amber);
    case '4':
        return Colour::fixed(dimRed);
    case '5':
        return Colour::fixed(dimGreen);
    case '6':
        return Colour::fixed(brown);
    case '7':
        return Colour::fixed(orange);
    case '8':
        return Colour::fixed(yellow);
    case '9':
        return Colour{ColourEffect::rainbow1, {}};
    case 'A':
        return Colour{ColourEffect::rainbow2, {}};
    case 'B':
        return Colour{ColourEffect::colourMix, {}};
    case 'C':
        return Colour{ColourEffect::autocolour, {}};
    default:
        return std::nullopt;
    }
}

std::string colourName(const Colour& colour)
{
    switch (colour.effect) {
    case ColourEffect::rainbow1:
        return "rainbow 1";
    case ColourEffect::rainbow2:
        return "rainbow 2";
    case ColourEffect::colourMix:
        return "colour mix";
    case ColourEffect::autocolour:
        return "autocolour";
    case ColourEffect::fixed:
        break;
    }
    // "#RRGGBB" is seven characters plus the terminator, so red gives "#FF0000" and fills the
    // buffer exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.rgb.r, colour.rgb.g, colour.rgb.b);
    return text;
}

Rgb colourAt(const Colour& colour, int charIndex, long elapsedMs)
{
    // Negative time or index counts as zero. For example, rainbow1 at character 4 after 3 steps
    // picks (4+3)%6 = 1, orange. rainbow2 halves the index, so neighbouring pairs share a colour.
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
        // Colour mix ignores time: (index*7+3)%4 runs 3, 2, 1, 0, giving orange, amber, green and
        // red in turn along the text.
        return mix[(index * 7 + 3) % mix.size()];
    case ColourEffect::autocolour:
        return amber; // the sign's own choice; amber reads well
    }
    // Reached only if the effect matches none of the cases above.
    return amber;
}

} // namespace signemu
