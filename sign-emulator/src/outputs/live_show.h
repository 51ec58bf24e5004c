#pragma once

#include <chrono>

#include "memory/sign_memory.h"
#include "show/led_frame.h"
#include "show/show_plan.h"

namespace signemu {

// The show followed over time for a face that draws it live (the window, the
// terminal): when the picture is due again, and what it is. A picture is due
// when the sign's memory changed, the show moves on, or the face asks
// (uncovered, resized), and never more often than the face's frame rate.
class LiveShow {
public:
    using Clock = std::chrono::steady_clock;

    explicit LiveShow(Clock::duration frameInterval) : frameInterval_(frameInterval) {}

    // Notes what changed in the memory: a text write starts the display over;
    // a string or clock change redraws it in place.
    void follow(const SignMemory& memory);

    // The face must be drawn again (uncovered, resized).
    void markStale() { pictureStale_ = true; }

    // Whether a picture is due now.
    bool due(Clock::time_point now);

    // How long the caller may sleep before a picture is due, at most `longest`.
    int timeoutMs(int longest) const;

    // The picture now; what is shown from here on.
    LedFrame frame(const SignMemory& memory, Clock::time_point now);

private:
    Clock::duration frameInterval_;
    ShowPlan plan_; // made again only when the memory or the sign's minute changed
    Clock::time_point shownSince_ = Clock::now();
    unsigned long epochSeen_ = 0;
    unsigned long changesSeen_ = 0;
    bool pictureStale_ = true;
    Clock::time_point lastDrawn_{};
    long long nextChange_ = -1; // ms after shownSince_; -1 while the picture holds still
};

} // namespace signemu
