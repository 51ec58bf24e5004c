// Modes in which the text itself moves: rotate, explode, slide.

#include <algorithm>
#include <cmath>
#include <vector>

#include "show/frame_blend.h"
#include "show/line_drawing.h"
#include "show/mode_animations.h"
#include "show/mode_kinds.h"

namespace signemu {
namespace {

constexpr int centreColumn = matrixColumns / 2;
constexpr long slideStepMs = 5;

// Where each character of a slide lands, and when it starts moving.
struct SlideTimes {
    std::vector<int> finalLeft;
    std::vector<long> start;
    long total = 0;
};

SlideTimes slideTimes(const ShownLine& line, long stepMs)
{
    SlideTimes times;
    int x = heldLeft(line);
    long at = 0;
    for (const auto& cell : line.cells) {
        times.finalLeft.push_back(x);
        times.start.push_back(at);
        at += std::max(0, matrixColumns - x) * stepMs;
        x += cell.width;
    }
    times.total = at;
    return times;
}

// The held message's dots flown outward by `step`, burning out one by one; by the last step all are gone.
LedFrame explodedFrame(const LedFrame& whole, int step)
{
    LedFrame out;
    const double spread = 1.0 + step / 4.0;
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            const Rgb v = whole.at(x, y);
            if (v == Rgb{} || static_cast<int>(dotHashAt(x, y, 5u) % static_cast<std::uint32_t>(explodeSteps)) <= step)
                continue;
            const int nx = static_cast<int>(std::lround(centreColumn + (x - centreColumn) * spread));
            const int ny = static_cast<int>(std::lround(3 + (y - 3) * spread));
            if (nx >= 0 && nx < matrixColumns && ny >= 0 && ny < matrixRows)
                out.set(nx, ny, v);
        }
    }
    return out;
}

} // namespace

TimedFrame animateRotate(const Page& page, const ShownLine& line, long localMs, long globalMs)
{
    // Enters at the right edge, leaves at the left.
    TimedFrame out;
    const long step = scaled(rotateStepMs, page);
    const long offset = localMs / step;
    drawLine(out.frame, line, matrixColumns - static_cast<int>(offset), 0, globalMs);
    out.nextChangeMs = step - localMs % step;
    return out;
}

TimedFrame animateExplode(const Page& page, const ShownLine& line, long localMs, long globalMs)
{
    TimedFrame out;
    const long hold = holdTimeMs(page);
    if (localMs < hold) {
        out.frame = heldFrame(line, globalMs);
        const long held = heldNextChange(line, globalMs, false);
        out.nextChangeMs = held < 0 ? hold - localMs : std::min(held, hold - localMs);
        return out;
    }
    const long step = scaled(explodeStepMs, page);
    out.frame = explodedFrame(heldFrame(line, globalMs), static_cast<int>((localMs - hold) / step));
    out.nextChangeMs = step - (localMs - hold) % step;
    return out;
}

long slideMs(const Page& page, const ShownLine& line) { return slideTimes(line, scaled(slideStepMs, page)).total; }

TimedFrame animateSlide(const Page& page, const ShownLine& line, long localMs, long globalMs)
{
    TimedFrame out;
    const long step = scaled(slideStepMs, page);
    const SlideTimes times = slideTimes(line, step);
    if (localMs >= times.total) {
        out.frame = heldFrame(line, globalMs);
        out.nextChangeMs = heldNextChange(line, globalMs, false);
        return out;
    }
    // Each character comes in from the right edge in turn and stops at its place.
    for (std::size_t i = 0; i < line.cells.size(); ++i) {
        if (localMs < times.start[i])
            break;
        const int travelled = static_cast<int>((localMs - times.start[i]) / step);
        const int left = std::max(times.finalLeft[i], matrixColumns - travelled);
        ShownLine one;
        one.cells.push_back(line.cells[i]);
        one.width = line.cells[i].width;
        drawLine(out.frame, one, left, 0, globalMs);
    }
    out.nextChangeMs = step - localMs % step;
    return out;
}

} // namespace signemu
