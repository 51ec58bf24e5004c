#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "show/font5x7.h"

namespace signemu {

// Glyphs written as pictures: five characters a row, '#' lit, '.' dark.
using GlyphRows = std::array<std::string_view, glyphHeight>;

constexpr std::uint8_t glyphRow(std::string_view picture)
{
    std::uint8_t bits = 0;
    for (std::size_t i = 0; i < picture.size() && i < static_cast<std::size_t>(glyphWidth); ++i)
        bits = static_cast<std::uint8_t>(bits << 1 | (picture[i] == '#' ? 1 : 0));
    return bits;
}

constexpr Glyph glyphArt(const GlyphRows& rows)
{
    Glyph glyph{};
    for (std::size_t i = 0; i < rows.size(); ++i)
        glyph[i] = glyphRow(rows[i]);
    return glyph;
}

// A letter five rows high (rows 2-6) under a two-row mark (rows 0-1).
using MarkRows = std::array<std::string_view, 2>;
using LetterRows = std::array<std::string_view, 5>;

constexpr Glyph markedGlyph(const MarkRows& mark, const LetterRows& letter)
{
    return glyphArt({mark[0], mark[1], letter[0], letter[1], letter[2], letter[3], letter[4]});
}

} // namespace signemu
