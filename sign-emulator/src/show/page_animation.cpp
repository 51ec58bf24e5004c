#include "show/page_animation.h"

#include <algorithm>
#include <array>

#include "show/line_drawing.h"
#include "show/mode_animations.h"
#include "show/mode_kinds.h"
#include "show/transitions.h"

namespace signemu {
namespace {

// A transition, then the page held (and, in flash, blinking).
TimedFrame animateTransition(const Page& page, const std::string& mode, const ShownLine& line, const LedFrame& before,
    long localMs, long globalMs)
{
    TimedFrame out;
    const Transition t = transitionOf(mode);
    const long step = scaled(t.stepMs, page);
    const LedFrame held = heldFrame(line, globalMs);
    if (t.steps > 0 && localMs < t.steps * step) {
        const int s = static_cast<int>(localMs / step) + 1;
        out.frame = transitionStep(transitionCode(mode), s, t.steps, before, held);
        out.nextChangeMs = step - localMs % step;
        return out;
    }
    const bool flashing = mode == "c";
    if (flashing && (globalMs / flashHalfPeriodMs) % 2 == 1) {
        out.frame = LedFrame{};
    } else {
        out.frame = held;
    }
    out.nextChangeMs = heldNextChange(line, globalMs, flashing);
    return out;
}

// The turn as the mode times it: nothing at all for a page that shows nothing and has no pause.
long modeDurationMs(const Page& page, const std::string& mode, const LineSize& size)
{
    const long hold = holdTimeMs(page);
    if (mode == "a" || mode == "t")
        return (size.width + matrixColumns) * scaled(rotateStepMs, page);
    if (mode == "u")
        return hold + explodeSteps * scaled(explodeStepMs, page);
    if (mode == "n5")
        return slideMs(page, size) + hold;
    if (isGraphic(mode))
        return graphicMs + hold; // a page that shows nothing still pauses after the picture
    const Transition t = transitionOf(drawnMode(mode));
    return t.steps * scaled(t.stepMs, page) + hold;
}

} // namespace

// Every turn lasts at least a millisecond: a page that shows nothing still
// takes its turn and the show moves on, and a round of the show is never zero long.
long pageDurationMs(const Page& page, const std::string& mode, const LineSize& size)
{
    return std::max(1L, modeDurationMs(page, mode, size));
}

TimedFrame animatePage(const Page& page, const std::string& mode, const ShownLine& line, const LedFrame& before,
    long localMs, long globalMs)
{
    localMs = std::max(0L, localMs);
    if (mode == "a" || mode == "t")
        return animateRotate(page, line, localMs, globalMs);
    if (isGraphic(mode))
        return animateGraphic(mode, line, localMs, globalMs);
    if (mode == "u")
        return animateExplode(page, line, localMs, globalMs);
    if (mode == "n5")
        return animateSlide(page, line, localMs, globalMs);
    if (mode == "n0")
        return animateTwinkle(line, globalMs);
    if (mode == "nC")
        return animateCycleColours(line, globalMs);
    return animateTransition(page, drawnMode(mode), line, before, localMs, globalMs);
}

LedFrame leftBehind(const std::string& mode, const ShownLine& line, long globalMs)
{
    if (mode == "a" || mode == "t" || mode == "u")
        return LedFrame{}; // the text has moved off the face
    return heldFrame(line, globalMs);
}

std::string automodeChoice(std::size_t turn)
{
    static const std::array<const char*, 12> modes{"e", "g", "i", "k", "p", "r", "f", "h", "j", "l", "q", "s"};
    return modes[turn % modes.size()];
}

} // namespace signemu
