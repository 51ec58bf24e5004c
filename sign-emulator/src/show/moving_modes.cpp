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
constexpr long long slideStepMs = 5;

// When each cell of a slide starts moving: in turn, each once the one
// before it has landed. Only the cells that land on the face move; the rest
// are never seen before the whole line stands.
std::vector<long long> slideStarts(const ShownLine& line, long long stepMs)
{
    std::vector<long long> starts;
    const int lineLeft = heldLeft(line);
    long long at = 0;
    for (const auto& cell : line.cells) {
        if (lineLeft + cell.left >= matrixColumns)
            break;
        starts.push_back(at);
        at += slideTravel(lineLeft, cell.left) * stepMs;
    }
    return starts;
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

TimedFrame animateRotate(const Page& page, const ShownLine& line, long long localMs, long long globalMs)
{
    // Enters at the right edge, leaves at the left.
    TimedFrame out;
    const long long step = scaled(rotateStepMs, page);
    const long long offset = localMs / step;
    drawLine(out.frame, line, matrixColumns - static_cast<int>(offset), 0, globalMs);
    out.nextChangeMs = step - localMs % step;
    return out;
}

TimedFrame animateExplode(const Page& page, const ShownLine& line, long long localMs, long long globalMs)
{
    TimedFrame out;
    const long long hold = holdTimeMs(page);
    if (localMs < hold) {
        out.frame = heldFrame(line, globalMs);
        const long long held = heldNextChange(line, globalMs, false);
        out.nextChangeMs = held < 0 ? hold - localMs : std::min(held, hold - localMs);
        return out;
    }
    const long long step = scaled(explodeStepMs, page);
    out.frame = explodedFrame(heldFrame(line, globalMs), static_cast<int>((localMs - hold) / step));
    out.nextChangeMs = step - (localMs - hold) % step;
    return out;
}

long long slideMs(const Page& page, const LineSize& size) { return size.slideColumns * scaled(slideStepMs, page); }

TimedFrame animateSlide(const Page& page, const ShownLine& line, long long localMs, long long globalMs)
{
    TimedFrame out;
    const long long step = scaled(slideStepMs, page);
    if (localMs >= slideMs(page, line.size)) {
        out.frame = heldFrame(line, globalMs);
        out.nextChangeMs = heldNextChange(line, globalMs, false);
        return out;
    }
    // Each character comes in from the right edge in turn and stops at its place.
    const std::vector<long long> starts = slideStarts(line, step);
    const int lineLeft = heldLeft(line);
    for (std::size_t i = 0; i < starts.size() && localMs >= starts[i]; ++i) {
        const int travelled = static_cast<int>((localMs - starts[i]) / step);
        const int left = std::max(lineLeft + line.cells[i].left, matrixColumns - travelled);
        ShownLine one;
        one.cells.push_back(line.cells[i]);
        one.cells.back().left = 0;
        one.size.width = line.cells[i].width;
        one.size.cells = 1;
        drawLine(out.frame, one, left, 0, globalMs);
    }
    out.nextChangeMs = step - localMs % step;
    return out;
}

} // namespace signemu
