/*
 * Whole-frame helpers for the sign's effects: moving a picture, laying one picture over another,
 * and a fixed integer hash that effects use to scatter dots.
 */
#include "show/frame_blend.h"

namespace signemu {

LedFrame shifted(const LedFrame& source, int dx, int dy)
{
    LedFrame out;
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            // Each LED reads the source dx, dy back from its own place. With dx = 3, the picture
            // moves three columns right and columns 0-2 stay unlit.
            const int sx = x - dx;
            const int sy = y - dy;
            if (sx >= 0 && sx < matrixColumns && sy >= 0 && sy < matrixRows)
                out.set(x, y, source.at(sx, sy));
        }
    }
    return out;
}

LedFrame overlay(const LedFrame& under, const LedFrame& over)
{
    LedFrame out = under;
    for (std::size_t i = 0; i < out.leds.size(); ++i) {
        // Only the unlit {0,0,0} LEDs of `over` let `under` show through.
        if (over.leds[i] != Rgb{})
            out.leds[i] = over.leds[i];
    }
    return out;
}

std::uint32_t dotHash(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

} // namespace signemu
