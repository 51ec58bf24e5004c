#pragma once

#include <string>

#include "memory/sign_memory.h"
#include "outputs/live_show.h"
#include "outputs/sdl_display.h"

namespace signemu {

// The window showing the sign as it runs. The picture is redrawn only when
// the sign's memory changed, the page's picture moves on, or the window was
// uncovered, and never more often than the frame rate, so a streaming sender
// is not slowed by drawing.
class LiveWindow {
public:
    // Opens the window on a blank sign; false with `error` set when no window can be shown.
    bool open(std::string& error);

    // A descriptor that turns readable when the window has events, or -1 (see SdlDisplay).
    int eventDescriptor() const { return display_.eventDescriptor(); }

    // How long the caller may sleep before the window needs tending, at most `longest`.
    int timeoutMs(int longest) const;

    // Notes what changed in the memory (see LiveShow::follow).
    void follow(const SignMemory& memory) { show_.follow(memory); }

    // Handles the window's events (when `eventsReady`, or always without an
    // event descriptor) and redraws if due; false once the user closed it.
    bool tend(const SignMemory& memory, bool eventsReady);

private:
    SdlDisplay display_;
    LiveShow show_{std::chrono::milliseconds(33)};
};

} // namespace signemu
