// Wipes: both pictures stand still and a border between them moves.

#include <cmath>

#include "show/frame_blend.h"
#include "show/transitions.h"

namespace signemu {
namespace {

constexpr int centreColumn = matrixColumns / 2;

// Sweep angle of an LED from twelve o'clock, clockwise, 0..1, rows stretched so the face is roughly round.
double clockAngle(int x, int y)
{
    const double dx = x - (matrixColumns - 1) / 2.0;
    const double dy = (y - (matrixRows - 1) / 2.0) * 11.0;
    const double angle = std::atan2(dx, -dy) / (2 * M_PI);
    return angle < 0 ? angle + 1 : angle;
}

} // namespace

LedFrame wipeStep(char code, int s, int steps, const LedFrame& before, const LedFrame& after)
{
    switch (code) {
    case 'i':
        return choose(before, after, [&](int, int y) { return y >= matrixRows - s; });
    case 'j':
        return choose(before, after, [&](int, int y) { return y < s; });
    case 'k':
        return choose(before, after, [&](int x, int) { return x >= matrixColumns - s; });
    case 'l':
        return choose(before, after, [&](int x, int) { return x < s; });
    case 'r':
        return choose(before, after, [&](int x, int) { return x < s || x >= matrixColumns - s; });
    case 's':
        return choose(before, after, [&](int x, int) { return x >= centreColumn - s && x < centreColumn + s; });
    case 'v':
        return choose(before, after, [&](int x, int y) { return clockAngle(x, y) * steps < s; });
    default:
        return after;
    }
}

} // namespace signemu
