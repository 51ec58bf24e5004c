#pragma once

#include <array>
#include <cstdint>

namespace console {

inline constexpr int glyphWidth = 8;
inline constexpr int glyphHeight = 16;

// One glyph: a byte per pixel row, top row first, the leftmost pixel in the
// most significant bit.
using Glyph = std::array<std::uint8_t, glyphHeight>;

// The 8x16 glyph of a code page 437 code. Code 0 is an empty cell.
const Glyph& cp437Glyph(std::uint8_t code);

} // namespace console
