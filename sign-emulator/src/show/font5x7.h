#pragma once

#include <array>
#include <cstdint>

namespace signemu {

inline constexpr int glyphWidth = 5;
inline constexpr int glyphHeight = 7;

// One character cell: row 0 at the top; bit 4 of a row is the leftmost column.
using Glyph = std::array<std::uint8_t, glyphHeight>;

// The glyph for a printable ASCII character and the solid block (0x7F);
// control bytes are a box. signGlyph (show/sign_glyphs.h) adds the
// characters above 0x7F.
const Glyph& glyphFor(char c);

inline bool glyphLit(const Glyph& glyph, int column, int row)
{
    return (glyph[static_cast<std::size_t>(row)] >> (glyphWidth - 1 - column)) & 1u;
}

} // namespace signemu
