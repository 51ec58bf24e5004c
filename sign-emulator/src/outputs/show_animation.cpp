/*
 * Records one turn of a ShowPlan as an animated GIF. writeShowAnimation walks show time from 0,
 * jumping to each point where the plan says the picture next changes, and merges steps that leave
 * the picture the same. It adds one GIF frame per distinct picture, drawn at the smaller animation
 * scale, with a delay equal to how long the picture is shown. The walk stops at the turn's end,
 * the time limit or the frame limit.
 */
#include "outputs/show_animation.h"

#include <algorithm>

#include "outputs/gif_writer.h"
#include "outputs/led_image.h"

namespace signemu {
namespace {

// Hundredths of a second, rounded, so that the delays add up to the times.
long long centiseconds(long long ms) { return (ms + 5) / 10; }

Image picture(const LedFrame& frame)
{
    return drawLedGrid(LedGrid{matrixColumns, matrixRows, {frame.leds.begin(), frame.leds.end()}}, animationScale);
}

} // namespace

bool writeShowAnimation(const std::string& path, const ShowPlan& plan, std::time_t hostNow,
    const std::function<void(const std::string&)>& log, std::string& error, const AnimationLimits& limits)
{
    const long long turn = plan.turnMs();
    const long long end = std::min(turn, limits.ms);
    GifMaker gif;
    // A zero-length turn is captured as its held first frame and written below with delay 0.
    TimedFrame shown = plan.frameAt(0, hostNow, turn == 0 ? Animation::firstFrameHeld : Animation::running);
    long long shownAt = 0;
    int frames = 0;
    long long at = 0;
    while (at < end) {
        // Steps closer than minFrameMs are stretched: a change due after 5 ms is looked for at 20
        // ms. With no next change, the walk jumps straight to the end.
        const long long next
            = shown.nextChangeMs < 0 ? end : std::min(end, at + std::max(shown.nextChangeMs, minFrameMs));
        at = next;
        if (at >= end)
            break;
        TimedFrame following = plan.frameAt(at, hostNow);
        // An unchanged picture only takes over the later change time; no frame is written.
        if (following.frame == shown.frame) {
            shown.nextChangeMs = following.nextChangeMs;
            continue;
        }
        // One frame is kept back for the last picture, so the total never exceeds limits.frames.
        if (frames + 1 == limits.frames)
            break;
        // Delays come from differences of rounded absolute times, so rounding errors do not add
        // up: changes at 0, 33 and 66 ms round to 0, 3 and 7 cs, giving delays of 3 and 4.
        const int delay = static_cast<int>(centiseconds(at) - centiseconds(shownAt));
        if (!gif.add(picture(shown.frame), delay, error))
            return false;
        ++frames;
        shown = following;
        shownAt = at;
    }
    // The last picture lasts until the walk stopped, but never less than minFrameMs.
    const long long last = std::max(at, shownAt + minFrameMs);
    if (!gif.add(
            picture(shown.frame), turn == 0 ? 0 : static_cast<int>(centiseconds(last) - centiseconds(shownAt)), error))
        return false;
    ++frames;
    // at < end is possible only after the break on the frame limit.
    if (turn > end || at < end) {
        log("animation cut after " + std::to_string(frames) + " frames, " + std::to_string(at / 1000) + " s of a "
            + std::to_string(turn / 1000) + " s turn");
    }
    return gif.write(path, error);
}

} // namespace signemu
