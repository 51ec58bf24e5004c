/*
 * Maps the one-character colour codes to a Colour, and writes a Colour as text: a hex triple for a
 * fixed colour, a name for an effect.
 */
#include "memory/colour.h"

#include <cstdio>

namespace signemu {
using namespace palette;

std::optional<Colour> colourFromCode(char code)
{
    // '1' to '8' give fixed palette colours and '9' to 'C' effects with a zero rgb; anything else,
    // such as '0', 'D' or lowercase 'a', gives nullopt.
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
    // Only a fixed colour leaves the switch; an effect's rgb is never shown.
    case ColourEffect::fixed:
        break;
    }
    // Eight bytes hold '#', six hex digits and the terminator; each channel is at most FF, so %02X
    // always writes exactly two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.rgb.r, colour.rgb.g, colour.rgb.b);
    return text;
}

} // namespace signemu
