#pragma once

#include <cstdint>

#include "show/led_frame.h"

namespace signemu {

// The picture moved by dx columns and dy rows; what comes in is unlit.
LedFrame shifted(const LedFrame& source, int dx, int dy);

// `over` laid on `under`: its lit LEDs win.
LedFrame overlay(const LedFrame& under, const LedFrame& over);

// Each LED from `after` where pickAfter(x, y) holds, else from `before`.
template <typename Pick> LedFrame choose(const LedFrame& before, const LedFrame& after, Pick pickAfter)
{
    LedFrame out;
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x)
            out.set(x, y, pickAfter(x, y) ? after.at(x, y) : before.at(x, y));
    }
    return out;
}

// A fixed scatter of numbers over the face, so effects that look random
// (sparkle, snow, explode) draw the same picture every time.
std::uint32_t dotHash(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0);

// dotHash of an LED's place, with `salt` choosing the pattern.
inline std::uint32_t dotHashAt(int x, int y, std::uint32_t salt = 0)
{
    return dotHash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), salt);
}

} // namespace signemu
