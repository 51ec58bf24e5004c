#include "sdl_display.h"

#include <SDL.h>

#include <cstring>

namespace signemu {

SdlDisplay::~SdlDisplay()
{
    if (started_)
        SDL_Quit();
}

bool SdlDisplay::open(int width, int height, std::string& error)
{
    // No parachute: our own handlers deal with SIGINT/SIGTERM and clean up the socket.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError() + " (use --headless without a display)";
        return false;
    }
    started_ = true;
    // Without a display SDL may quietly pick a driver that draws nowhere; a
    // window nobody can see is worse than a clear error.
    char driver[64] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 || driver[0] == '\0') {
        error = std::string("no display to open a window on (video driver '") + driver + "'); use --headless";
        return false;
    }
    SDL_WM_SetCaption(windowCaption, windowCaption);
    screen_ = SDL_SetVideoMode(width, height, 32, SDL_SWSURFACE);
    if (screen_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    return true;
}

void SdlDisplay::show(const Image& image)
{
    if (screen_ == nullptr)
        return;
    if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) != 0)
        return;
    const int width = image.width < screen_->w ? image.width : screen_->w;
    const int height = image.height < screen_->h ? image.height : screen_->h;
    auto* pixels = static_cast<Uint8*>(screen_->pixels);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(pixels + y * screen_->pitch);
        for (int x = 0; x < width; ++x) {
            const Rgb p = image.pixel(x, y);
            row[x] = SDL_MapRGB(screen_->format, p.r, p.g, p.b);
        }
    }
    if (SDL_MUSTLOCK(screen_))
        SDL_UnlockSurface(screen_);
    SDL_Flip(screen_);
}

bool SdlDisplay::pumpEvents()
{
    SDL_Event event;
    bool open = true;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            open = false;
        if (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q))
            open = false;
    }
    return open;
}

} // namespace signemu
