#pragma once

#include <string>

#include "led_image.h"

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
    // Handles pending window events; false once the user closed the window.
    bool pumpEvents();

private:
    SDL_Surface* screen_ = nullptr;
    bool started_ = false;
};

} // namespace signemu
