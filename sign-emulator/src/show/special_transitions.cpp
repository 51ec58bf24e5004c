// The special modes' transitions: sparkle, snow, interlock, switch, spray, starburst.

#include <algorithm>
#include <cstdlib>

#include "show/frame_blend.h"
#include "show/transitions.h"

namespace signemu {
namespace {

// Sparkle: the new message dot by dot over the old.
LedFrame sparkle(int s, int steps, const LedFrame& before, const LedFrame& after)
{
    return choose(
        before, after, [&](int x, int y) { return static_cast<int>(dotHashAt(x, y) % 20u) < s * 20 / steps; });
}

// Starburst: bursts at scattered points grow until they meet.
LedFrame starburst(int s, int steps, const LedFrame& before, const LedFrame& after)
{
    return choose(before, after, [&](int x, int y) {
        const int cluster = x / 10;
        const auto h = dotHash(static_cast<std::uint32_t>(cluster), 7u);
        const int centreX = cluster * 10 + static_cast<int>(h % 10u);
        const int start = static_cast<int>((h >> 8) % static_cast<std::uint32_t>(steps / 2));
        const int radius = (s - start) * 2;
        return std::abs(x - centreX) + std::abs(y - 3) <= radius;
    });
}

// Interlock: even rows from the left, odd rows from the right.
LedFrame interlock(int s, const LedFrame& after)
{
    LedFrame out;
    for (int y = 0; y < matrixRows; ++y) {
        const int dx = y % 2 == 0 ? s - matrixColumns : matrixColumns - s;
        for (int x = 0; x < matrixColumns; ++x) {
            const int sx = x - dx;
            if (sx >= 0 && sx < matrixColumns)
                out.set(x, y, after.at(sx, y));
        }
    }
    return out;
}

// Switch: the old rows fold to the middle, then the new unfold.
LedFrame switchRows(int s, int steps, const LedFrame& before, const LedFrame& after)
{
    const int half = steps / 2;
    const int middle = matrixRows / 2;
    if (s < half)
        return choose(
            before, LedFrame{}, [&](int, int y) { return std::abs(y - middle) > middle - s * middle / half; });
    return choose(LedFrame{}, after, [&](int, int y) { return std::abs(y - middle) <= (s - half) * middle / half; });
}

// Spray: from the right with a ragged front.
LedFrame spray(int s, const LedFrame& before, const LedFrame& after)
{
    return choose(before, after,
        [&](int x, int y) { return x + static_cast<int>(dotHashAt(x, y, 6u) % 10u) >= matrixColumns - s + 10; });
}

// Snow: each dot falls into its place.
LedFrame snow(int s, const LedFrame& after)
{
    LedFrame out;
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            const Rgb v = after.at(x, y);
            if (v == Rgb{})
                continue;
            const int delay = static_cast<int>(dotHashAt(x, y, 2u) % 12u);
            const int row = y - std::max(0, delay + matrixRows + 1 - s);
            if (row >= 0)
                out.set(x, row, v);
        }
    }
    return out;
}

} // namespace

LedFrame specialStep(char code, int s, int steps, const LedFrame& before, const LedFrame& after)
{
    switch (code) {
    case '1':
        return sparkle(s, steps, before, after);
    case '2':
        return snow(s, after);
    case '3':
        return interlock(s, after);
    case '4':
        return switchRows(s, steps, before, after);
    case '6':
        return spray(s, before, after);
    case '7':
        return starburst(s, steps, before, after);
    default:
        return after;
    }
}

} // namespace signemu
