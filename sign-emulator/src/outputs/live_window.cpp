#include "outputs/live_window.h"

#include <algorithm>
#include <ctime>

#include "outputs/led_image.h"

namespace signemu {
namespace {

constexpr auto frameInterval = std::chrono::milliseconds(33);

int msUntil(LiveWindow::Clock::time_point when)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - LiveWindow::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

} // namespace

bool LiveWindow::open(std::string& error)
{
    const Image blank = drawLeds(LedFrame{});
    if (!display_.open(blank.width, blank.height, error))
        return false;
    display_.show(blank);
    return true;
}

int LiveWindow::timeoutMs(int longest) const
{
    int timeout = longest;
    const auto frameDue = lastDrawn_ + frameInterval;
    if (pictureStale_)
        timeout = msUntil(frameDue);
    else if (nextChange_ >= 0)
        timeout = msUntil(std::max(frameDue, shownSince_ + std::chrono::milliseconds(nextChange_)));
    if (display_.eventDescriptor() < 0)
        timeout = std::min(timeout, static_cast<int>(frameInterval.count()));
    return timeout;
}

void LiveWindow::follow(const SignMemory& memory)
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

bool LiveWindow::tend(const SignMemory& memory, bool eventsReady)
{
    if ((eventsReady || display_.eventDescriptor() < 0) && !display_.pumpEvents())
        return false;
    const auto now = Clock::now();
    if (display_.exposed())
        pictureStale_ = true;
    if (!pictureStale_ && nextChange_ >= 0 && now - shownSince_ >= std::chrono::milliseconds(nextChange_))
        pictureStale_ = true;
    if (pictureStale_ && now - lastDrawn_ >= frameInterval) {
        draw(memory);
        // Drawing reads the window's connection too: take what it queued
        // now, or it would wait unseen until the next event arrives.
        if (!display_.pumpEvents())
            return false;
    }
    return true;
}

void LiveWindow::draw(const SignMemory& memory)
{
    const auto now = Clock::now();
    const long elapsed
        = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - shownSince_).count());
    const std::time_t hostNow = std::time(nullptr);
    if (!plan_.holds(memory, hostNow))
        plan_ = ShowPlan(memory, hostNow);
    const TimedFrame shown = plan_.frameAt(elapsed, hostNow);
    nextChange_ = shown.nextChangeMs < 0 ? -1 : elapsed + shown.nextChangeMs;
    display_.showLeds(shown.frame);
    lastDrawn_ = now;
    pictureStale_ = false;
}

} // namespace signemu
