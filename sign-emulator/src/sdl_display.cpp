#include "sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace signemu {

SdlDisplay::~SdlDisplay()
{
    if (started_)
        SDL_Quit();
}

bool SdlDisplay::open(int width, int height, std::string& error)
{
    // A small picture needs no OpenGL: plain blits work on any display server
    // and keep a GL driver's threads and memory out of the process. A user's
    // own choice still wins.
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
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
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (std::strcmp(driver, "x11") == 0 && SDL_GetWMInfo(&info) == 1 && info.subsystem == SDL_SYSWM_X11
        && info.info.x11.display != nullptr) {
        eventDescriptor_ = ConnectionNumber(info.info.x11.display);
    }
#endif
    return true;
}

void SdlDisplay::show(const Image& image)
{
    if (screen_ == nullptr)
        return;
    exposed_ = false;
    if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) != 0)
        return;
    const int width = image.width < screen_->w ? image.width : screen_->w;
    const int height = image.height < screen_->h ? image.height : screen_->h;
    const SDL_PixelFormat& format = *screen_->format;
    auto* pixels = static_cast<Uint8*>(screen_->pixels);
    const std::uint8_t* from = image.rgb.data();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(pixels + y * screen_->pitch);
        const std::uint8_t* in = from + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3;
        for (int x = 0; x < width; ++x, in += 3) {
            // What SDL_MapRGB does for a true-colour surface, without a call per pixel.
            row[x] = (Uint32{static_cast<Uint8>(in[0] >> format.Rloss)} << format.Rshift)
                | (Uint32{static_cast<Uint8>(in[1] >> format.Gloss)} << format.Gshift)
                | (Uint32{static_cast<Uint8>(in[2] >> format.Bloss)} << format.Bshift) | format.Amask;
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
        if (event.type == SDL_VIDEOEXPOSE)
            exposed_ = true;
        if (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q))
            open = false;
    }
    return open;
}

} // namespace signemu
