#pragma once

#include <array>
#include <cstdint>

#include "console/text_screen.h"

namespace console {

inline constexpr int screenPixelWidth = screenColumns * 8; // 640
inline constexpr int screenPixelHeight = screenRows * 16;  // 400

// Pixel values for the sixteen palette colours, in whatever format the
// target surface uses.
using PixelPalette = std::array<std::uint32_t, 16>;

// Draws every cell of the screen through the code page 437 font into a
// 640x400 buffer of 32-bit pixels; pitch is the distance between two pixel
// rows, counted in pixels.
void renderTextScreen(const TextScreen& screen, const PixelPalette& palette, std::uint32_t* pixels, int pitch);

} // namespace console
