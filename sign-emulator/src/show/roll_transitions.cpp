// Rolls: the old picture moves out as the new one moves in.

#include "show/frame_blend.h"
#include "show/transitions.h"

namespace signemu {
namespace {

constexpr int centreColumn = matrixColumns / 2;

// Roll in: the new picture comes in from both edges, pushing the old one's halves to the middle.
LedFrame rollIn(int s, const LedFrame& before, const LedFrame& after)
{
    LedFrame out;
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            Rgb v{};
            if (x < centreColumn) {
                v = x < s ? after.at(x + centreColumn - s, y) : before.at(x - s, y);
            } else {
                v = x >= matrixColumns - s ? after.at(x - centreColumn + s, y) : before.at(x + s, y);
            }
            out.set(x, y, v);
        }
    }
    return out;
}

// Roll out: the new picture opens from the middle, pushing the old one's halves out.
LedFrame rollOut(int s, const LedFrame& before, const LedFrame& after)
{
    LedFrame out;
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            Rgb v{};
            if (x >= centreColumn - s && x < centreColumn + s) {
                v = after.at(x, y);
            } else if (x < centreColumn) {
                v = before.at(x + s, y);
            } else {
                v = before.at(x - s, y);
            }
            out.set(x, y, v);
        }
    }
    return out;
}

} // namespace

LedFrame rollStep(char code, int s, const LedFrame& before, const LedFrame& after)
{
    switch (code) {
    case 'e':
    case 'm':
        return overlay(shifted(before, 0, -s), shifted(after, 0, matrixRows - s));
    case 'f':
        return overlay(shifted(before, 0, s), shifted(after, 0, s - matrixRows));
    case 'g':
        return overlay(shifted(before, -s, 0), shifted(after, matrixColumns - s, 0));
    case 'h':
        return overlay(shifted(before, s, 0), shifted(after, s - matrixColumns, 0));
    case 'p':
        return rollIn(s, before, after);
    case 'q':
        return rollOut(s, before, after);
    default:
        return after;
    }
}

} // namespace signemu
