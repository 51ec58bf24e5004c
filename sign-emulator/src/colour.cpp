#include "colour.hpp"

#include <array>
#include <cstdio>

namespace signemu {
namespace {

constexpr Rgb kRed{0xFF, 0x00, 0x00};
constexpr Rgb kGreen{0x00, 0xFF, 0x00};
constexpr Rgb kAmber{0xFF, 0xB0, 0x00};
constexpr Rgb kDimRed{0x80, 0x00, 0x00};
constexpr Rgb kDimGreen{0x00, 0x80, 0x00};
constexpr Rgb kBrown{0x80, 0x40, 0x00};
constexpr Rgb kOrange{0xFF, 0x80, 0x00};
constexpr Rgb kYellow{0xFF, 0xFF, 0x00};

constexpr std::array<Rgb, 6> kRainbow{kRed, kOrange, kYellow, kGreen, Rgb{0x40, 0x80, 0xFF}, Rgb{0xB0, 0x40, 0xFF}};
constexpr std::array<Rgb, 4> kMix{kRed, kGreen, kAmber, kOrange};

} // namespace

std::optional<Colour> colour_from_code(char code)
{
    switch (code) {
    case '1':
        return Colour::fixed(kRed);
    case '2':
        return Colour::fixed(kGreen);
    case '3':
        return Colour::fixed(kAmber);
    case '4':
        return Colour::fixed(kDimRed);
    case '5':
        return Colour::fixed(kDimGreen);
    case '6':
        return Colour::fixed(kBrown);
    case '7':
        return Colour::fixed(kOrange);
    case '8':
        return Colour::fixed(kYellow);
    case '9':
        return Colour{ColourEffect::Rainbow1, {}};
    case 'A':
        return Colour{ColourEffect::Rainbow2, {}};
    case 'B':
        return Colour{ColourEffect::ColourMix, {}};
    case 'C':
        return Colour{ColourEffect::Autocolour, {}};
    default:
        return std::nullopt;
    }
}

std::string colour_name(const Colour& colour)
{
    switch (colour.effect) {
    case ColourEffect::Rainbow1:
        return "rainbow 1";
    case ColourEffect::Rainbow2:
        return "rainbow 2";
    case ColourEffect::ColourMix:
        return "colour mix";
    case ColourEffect::Autocolour:
        return "autocolour";
    case ColourEffect::Fixed:
        break;
    }
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.rgb.r, colour.rgb.g, colour.rgb.b);
    return text;
}

Rgb colour_at(const Colour& colour, int char_index, long elapsed_ms)
{
    const auto step = static_cast<std::size_t>(elapsed_ms < 0 ? 0 : elapsed_ms / 250);
    const auto index = static_cast<std::size_t>(char_index < 0 ? 0 : char_index);
    switch (colour.effect) {
    case ColourEffect::Fixed:
        return colour.rgb;
    case ColourEffect::Rainbow1:
        return kRainbow[(index + step) % kRainbow.size()];
    case ColourEffect::Rainbow2:
        return kRainbow[(index / 2 + step) % kRainbow.size()];
    case ColourEffect::ColourMix:
        return kMix[(index * 7 + 3) % kMix.size()];
    case ColourEffect::Autocolour:
        return kAmber; // the sign's own choice; amber reads well
    }
    return kAmber;
}

} // namespace signemu
