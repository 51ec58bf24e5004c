/*
 * Decides when the live picture must be redrawn and produces it. follow() turns memory counters
 * into a restart or a stale flag, due() and timeoutMs() tell the caller when to draw or how long
 * to sleep, and frame() asks the cached ShowPlan for the picture at the time elapsed since the
 * display started over. Each frame() records when the show next changes, which due() later turns
 * back into staleness.
 */
#include "outputs/live_show.h"

#include <algorithm>
#include <ctime>

namespace signemu {
namespace {

int msUntil(LiveShow::Clock::time_point when)
{
    // Rounded up so a wake-up is never early, and clamped so a time already past gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - LiveShow::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

} // namespace

void LiveShow::follow(const SignMemory& memory)
{
    if (memory.displayEpoch != epochSeen_) {
        epochSeen_ = memory.displayEpoch;
        shownSince_ = Clock::now();
    }
    if (memory.changes != changesSeen_) {
        changesSeen_ = memory.changes;
        pictureStale_ = true;
    }
}

bool LiveShow::due(Clock::time_point now)
{
    if (!pictureStale_ && nextChange_ >= 0 && now - shownSince_ >= std::chrono::milliseconds(nextChange_))
        pictureStale_ = true;
    return pictureStale_ && now - lastDrawn_ >= frameInterval_;
}

int LiveShow::timeoutMs(int longest) const
{
    const auto frameDue = lastDrawn_ + frameInterval_;
    if (pictureStale_)
        return std::min(longest, msUntil(frameDue));
    if (nextChange_ >= 0)
        return std::min(longest, msUntil(std::max(frameDue, shownSince_ + std::chrono::milliseconds(nextChange_))));
    return longest;
}

LedFrame LiveShow::frame(const SignMemory& memory, Clock::time_point now)
{
    const long long elapsed
        = static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - shownSince_).count());
    const std::time_t hostNow = std::time(nullptr);
    if (!plan_.holds(memory, hostNow))
        plan_ = ShowPlan(memory, hostNow);
    TimedFrame shown = plan_.frameAt(elapsed, hostNow);
    // Stored relative to shownSince_: a change due 500 ms after a frame drawn at 2000 ms elapsed
    // is kept as 2500.
    nextChange_ = shown.nextChangeMs < 0 ? -1 : elapsed + shown.nextChangeMs;
    lastDrawn_ = now;
    pictureStale_ = false;
    return shown.frame;
}

} // namespace signemu
