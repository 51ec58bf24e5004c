#pragma once

#include <SDL.h>

#include "console/text_screen.h"

namespace console {

// The 640x400 window the text screen is shown in. It appears at the first
// draw, windowed; Alt+Enter switches it to full screen and back.
class SdlWindow {
public:
    SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Draws every cell of the screen and shows the result.
    void draw(const TextScreen& screen);
    void toggleFullScreen();
    bool isOpen() const { return surface_ != nullptr; }

private:
    bool setVideoMode(bool fullScreen);

    SDL_Surface* surface_ = nullptr;
    bool fullScreen_ = false;
};

} // namespace console
