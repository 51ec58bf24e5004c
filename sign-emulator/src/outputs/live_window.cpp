#include "outputs/live_window.h"

#include <algorithm>

#include "outputs/led_image.h"

namespace signemu {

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
    const int timeout = show_.timeoutMs(longest);
    // Without an event descriptor the window's events are looked at each frame.
    return display_.eventDescriptor() < 0 ? std::min(timeout, 33) : timeout;
}

bool LiveWindow::tend(const SignMemory& memory, bool eventsReady)
{
    if ((eventsReady || display_.eventDescriptor() < 0) && !display_.pumpEvents())
        return false;
    if (display_.exposed())
        show_.markStale();
    const auto now = LiveShow::Clock::now();
    if (show_.due(now)) {
        display_.showLeds(show_.frame(memory, now));
        // Drawing reads the window's connection too: take what it queued
        // now, or it would wait unseen until the next event arrives.
        if (!display_.pumpEvents())
            return false;
    }
    return true;
}

} // namespace signemu
