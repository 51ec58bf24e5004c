#include "show/char_looks.h"

#include <cstddef>

#include "memory/sign_memory.h"

namespace signemu {
namespace {

// Character sets by their code's place after '0': '1'..'9', ':', ';', '<', '=', '>'.
constexpr std::uint8_t fiveHigh1 = 1;
constexpr std::uint8_t fiveHigh2 = 2;
constexpr std::uint8_t fancy5 = 5;
constexpr std::uint8_t shadow7 = 7;
constexpr std::uint8_t fullFancy8 = 8;
constexpr std::uint8_t fullStandard9 = 9;
constexpr std::uint8_t shadowFancy = 10;
constexpr std::uint8_t fiveWide = 11;
constexpr std::uint8_t sevenWide = 12;
constexpr std::uint8_t fancyWide = 13;
constexpr std::uint8_t wideStroke5 = 14;

// The Prism's and the 1036's sets as their peers name them: 5-high, wide,
// shadow. The 1036 names '8' and '9' wide stroke sets as well.
CharLook setLook(std::uint8_t set, SignModel model)
{
    CharLook look;
    if (model == SignModel::classic) {
        // Measured on a Classic: only the half-height set and two wide ones differ.
        look.small = set == fiveHigh1;
        look.bold = set == fancy5 || set == fullFancy8;
        return look;
    }
    look.small = set == fiveHigh1 || set == fiveHigh2 || set == fiveWide || set == wideStroke5;
    look.bold = set == fiveWide || set == sevenWide || set == fancyWide || set == wideStroke5;
    if (model == SignModel::bb1036)
        look.bold = look.bold || set == fullFancy8 || set == fullStandard9;
    look.shadow = set == shadow7 || set == shadowFancy;
    return look;
}

std::uint16_t doubled(std::uint16_t row, int width)
{
    std::uint16_t out = 0;
    for (int column = width - 1; column >= 0; --column) {
        const unsigned bit = (row >> column) & 1u;
        out = static_cast<std::uint16_t>(out << 2 | bit << 1 | bit);
    }
    return out;
}

// Rows of the 7-row glyph kept when it is drawn five high.
constexpr std::array<std::size_t, 5> smallRows{0, 2, 3, 5, 6};

} // namespace

CharLook charLook(std::uint8_t lookCodes, SignModel model)
{
    CharLook look = setLook(lookCodes & look::setMask, model);
    look.bold = look.bold || (lookCodes & look::wide) != 0;
    look.doubleWidth = (lookCodes & look::doubleWide) != 0;
    if (model != SignModel::classic) {
        // The Classic ignores the wide-characters code and has no shadow attribute.
        look.doubleWidth = look.doubleWidth || (lookCodes & look::wideCode) != 0;
        look.shadow = look.shadow || (lookCodes & look::shadow) != 0;
    }
    return look;
}

int cellColumns(const CharLook& look, bool compressed)
{
    int width = compressed ? 3 : glyphWidth;
    if (look.bold)
        ++width;
    if (look.doubleWidth)
        width *= 2;
    return look.shadow ? width + 1 : width;
}

CellPicture cellPicture(const Glyph& glyph, const CharLook& look, bool compressed)
{
    CellPicture picture;
    picture.width = compressed ? 3 : glyphWidth;
    for (std::size_t row = 0; row < glyph.size(); ++row) {
        const std::uint8_t bits = glyph[row];
        // Compressed: columns 0, 2 and 4 of the glyph.
        picture.lit[row]
            = compressed ? static_cast<std::uint16_t>((bits >> 2 & 4u) | (bits >> 1 & 2u) | (bits & 1u)) : bits;
    }
    if (look.small) {
        const auto full = picture.lit;
        picture.lit = {};
        for (std::size_t i = 0; i < smallRows.size(); ++i)
            picture.lit[glyphHeight - smallRows.size() + i] = full[smallRows[i]];
    }
    if (look.bold) {
        for (auto& row : picture.lit)
            row = static_cast<std::uint16_t>(row << 1 | row);
        ++picture.width;
    }
    if (look.doubleWidth) {
        for (auto& row : picture.lit)
            row = doubled(row, picture.width);
        picture.width *= 2;
    }
    if (look.shadow) {
        for (auto& row : picture.lit)
            row = static_cast<std::uint16_t>(row << 1);
        ++picture.width;
        for (std::size_t row = 0; row + 1 < picture.lit.size(); ++row)
            picture.shade[row + 1] = static_cast<std::uint16_t>(picture.lit[row] >> 1);
        for (std::size_t row = 0; row < picture.lit.size(); ++row)
            picture.shade[row] = static_cast<std::uint16_t>(picture.shade[row] & ~picture.lit[row]);
    }
    return picture;
}

} // namespace signemu
