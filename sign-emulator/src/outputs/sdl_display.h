#pragma once

#include <string>

#include "outputs/led_image.h"
#include "show/led_frame.h"

struct SDL_Surface;

namespace signemu {

inline constexpr const char* windowCaption = "Emulated sign - sign-emulator";

// The window that shows the LED matrix.
class SdlDisplay {
public:
    SdlDisplay() = default;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;
    ~SdlDisplay();

    bool open(int width, int height, std::string& error);
    void show(const Image& image);
    // Draws the LEDs straight onto the window, as drawLeds() would picture
    // them: the board once, then each LED's disc. Cheap enough for every
    // step of moving text.
    void showLeds(const LedFrame& frame);
    // Handles pending window events; false once the user closed the window.
    bool pumpEvents();
    // True once something uncovered the window since the last show().
    bool exposed() const { return exposed_; }
    // A descriptor that turns readable when the window has events waiting,
    // so the caller can sleep in poll(); -1 where the window system has none
    // to offer, and the caller must call pumpEvents() every frame instead.
    int eventDescriptor() const { return eventDescriptor_; }

private:
    SDL_Surface* screen_ = nullptr;
    bool started_ = false;
    bool exposed_ = false;
    int eventDescriptor_ = -1;
    bool boardDrawn_ = false;
};

} // namespace signemu
