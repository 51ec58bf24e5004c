// Modes that play an effect over the held message, or a picture before it.

#include <algorithm>

#include "memory/display_names.h"
#include "show/colour_effects.h"
#include "show/frame_blend.h"
#include "show/line_drawing.h"
#include "show/mode_animations.h"

namespace signemu {
namespace {

constexpr long long twinkleStepMs = 100;

std::string graphicLabel(const std::string& mode)
{
    std::string name = modeName(mode);
    // Only ASCII a-z are raised to capitals; any other byte stays as it is.
    for (auto& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return "[" + name + "]";
}

ShownLine placeholderLine(const std::string& mode)
{
    Page page;
    for (const char c : graphicLabel(mode))
        page.chars.push_back(TextChar{c, Colour{ColourEffect::rainbow1, {}}});
    return expandPage(page, nullptr, SignClock{}, CalendarTime{});
}

} // namespace

TimedFrame animateGraphic(const std::string& mode, const ShownLine& line, long long localMs, long long globalMs)
{
    TimedFrame out;
    if (localMs < graphicMs) {
        // A labelled stand-in for the sign's built-in picture.
        const ShownLine label = placeholderLine(mode);
        drawLine(out.frame, label, heldLeft(label), 0, globalMs);
        // The frame next changes at the sooner of the next colour step and the graphic's end:
        // globalMs 1100 with localMs 2900 gives min(250-100, 3000-2900) = 100.
        out.nextChangeMs = std::min(colourStepMs - globalMs % colourStepMs, graphicMs - localMs);
        return out;
    }
    // Once the graphic's time is over, the frame is the held message alone, on the held message's
    // own timing.
    out.frame = heldFrame(line, globalMs);
    out.nextChangeMs = heldNextChange(line, globalMs, false);
    return out;
}

// The held message with dots winking out.
TimedFrame animateTwinkle(const ShownLine& line, long long globalMs)
{
    TimedFrame out;
    drawLine(out.frame, line, heldLeft(line), 0, globalMs);
    // The step is the hash's salt, so a new set of LEDs goes dark every twinkleStepMs; within one
    // step the picture is the same each time.
    const auto step = static_cast<std::uint32_t>(globalMs / twinkleStepMs);
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            // An LED goes dark where its hash is a multiple of five.
            if (dotHashAt(x, y, step) % 5u == 0)
                out.frame.set(x, y, Rgb{});
        }
    }
    // Time left until the next step: globalMs 1234 gives 100 - 34 = 66.
    out.nextChangeMs = twinkleStepMs - globalMs % twinkleStepMs;
    return out;
}

// The held message in moving colours.
TimedFrame animateCycleColours(const ShownLine& line, long long globalMs)
{
    TimedFrame out;
    drawLine(out.frame, line, heldLeft(line), 0, globalMs, true);
    // The colours only move at colour steps, so the frame is due again at the next multiple of
    // colourStepMs.
    out.nextChangeMs = colourStepMs - globalMs % colourStepMs;
    return out;
}

} // namespace signemu
