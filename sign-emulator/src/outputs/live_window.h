#pragma once

#include <chrono>
#include <string>

#include "memory/sign_memory.h"
#include "outputs/sdl_display.h"
#include "show/show_plan.h"

namespace signemu {

// The window showing the sign as it runs. The picture is redrawn only when
// the sign's memory changed, the page's picture moves on, or the window was
// uncovered, and never more often than the frame rate, so a streaming sender
// is not slowed by drawing.
class LiveWindow {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the window on a blank sign; false with `error` set when no window can be shown.
    bool open(std::string& error);

    // A descriptor that turns readable when the window has events, or -1 (see SdlDisplay).
    int eventDescriptor() const { return display_.eventDescriptor(); }

    // How long the caller may sleep before the window needs tending, at most `longest`.
    int timeoutMs(int longest) const;

    // Notes what changed in the memory: a text write starts the display over;
    // a string or clock change redraws it in place.
    void follow(const SignMemory& memory);

    // Handles the window's events (when `eventsReady`, or always without an
    // event descriptor) and redraws if due; false once the user closed it.
    bool tend(const SignMemory& memory, bool eventsReady);

private:
    void draw(const SignMemory& memory);

    SdlDisplay display_;
    ShowPlan plan_; // made again only when the memory or the sign's minute changed
    Clock::time_point shownSince_ = Clock::now();
    unsigned long epochSeen_ = 0;
    unsigned long changesSeen_ = 0;
    bool pictureStale_ = true;
    Clock::time_point lastDrawn_{};
    long nextChange_ = -1; // ms after shownSince_; -1 while the picture holds still
};

} // namespace signemu
