/*
 * Drives the window through the SDL 1.2 API. open() starts video, refuses drivers that draw
 * nowhere, sets a 32-bit software mode and, under X11, exposes the connection's descriptor for
 * poll(). show() copies a whole Image into the window. showLeds() paints the board once and then
 * repaints only the LED discs, using the fixed geometry from led_image.h. pumpEvents() drains the
 * queue, noting expose events and close requests, and each draw clears the exposed flag.
 */
#include "outputs/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace signemu {

SdlDisplay::~SdlDisplay()
{
    // started_ is set right after SDL_Init succeeds, so SDL is shut down even when open() failed
    // at a later step.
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
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    started_ = true;
    // Without a display SDL may quietly pick a driver that draws nowhere; a
    // window nobody can see is worse than running headless and saying so.
    char driver[64] = "";
    // An empty name is treated like a driver that draws nowhere.
    SDL_VideoDriverName(driver, sizeof driver);
    if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 || driver[0] == '\0') {
        error = std::string("no display to open a window on (video driver '") + driver + "')";
        return false;
    }
    SDL_WM_SetCaption(windowCaption, windowCaption);
    // A 32-bit software surface; showLeds() still checks that the surface really has 4 bytes a
    // pixel, because it writes whole Uint32 values.
    screen_ = SDL_SetVideoMode(width, height, 32, SDL_SWSURFACE);
    if (screen_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    // Only the X11 driver's display connection is used. In every other case the descriptor stays
    // -1 and callers must pump events every frame.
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
    // The picture drawn now covers any earlier expose; a later one is seen only through
    // pumpEvents().
    exposed_ = false;
    if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) != 0)
        return;
    // Only the overlap of image and window is copied, so neither is read or written past its edge
    // when their sizes differ.
    const int width = image.width < screen_->w ? image.width : screen_->w;
    const int height = image.height < screen_->h ? image.height : screen_->h;
    const SDL_PixelFormat& format = *screen_->format;
    auto* pixels = static_cast<Uint8*>(screen_->pixels);
    const std::uint8_t* from = image.rgb.data();
    for (int y = 0; y < height; ++y) {
        // Rows are reached through the surface pitch, which may be larger than width times 4.
        auto* row = reinterpret_cast<Uint32*>(pixels + y * screen_->pitch);
        const std::uint8_t* in = from + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3;
        // With 8-bit channels the losses are 0, so red 0xFF with Rshift 16 becomes 0x00FF0000, and
        // OR-ing Amask makes the pixel opaque.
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

namespace {

struct Offset {
    int dx;
    int dy;
};

// The pixels of one LED's disc around its centre, as drawLeds() draws it.
std::vector<Offset> discOffsets()
{
    std::vector<Offset> offsets;
    // r2 holds the diameter, so the test below is the same 4(dx²+dy²) ≤ d² that drawLedGrid uses,
    // and the two drawings produce the same discs.
    const int r2 = ledDiameter;
    for (int dy = -ledDiameter / 2; dy <= ledDiameter / 2; ++dy) {
        for (int dx = -ledDiameter / 2; dx <= ledDiameter / 2; ++dx) {
            if (4 * (dx * dx + dy * dy) <= r2 * r2)
                offsets.push_back(Offset{dx, dy});
        }
    }
    return offsets;
}

} // namespace

void SdlDisplay::showLeds(const LedFrame& frame)
{
    if (screen_ == nullptr || screen_->format->BytesPerPixel != 4)
        return;
    exposed_ = false;
    if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) != 0)
        return;
    auto* pixels = static_cast<Uint8*>(screen_->pixels);
    const auto pitch = static_cast<std::size_t>(screen_->pitch);
    const auto pixelAt = [&](int x, int y) { return reinterpret_cast<Uint32*>(pixels + y * pitch) + x; };
    const auto mapped = [&](Rgb colour) { return SDL_MapRGB(screen_->format, colour.r, colour.g, colour.b); };
    // The board is painted only once per display. Later frames overwrite only the discs, so the
    // gaps between LEDs keep the board colour.
    if (!boardDrawn_) {
        const Uint32 board = mapped(boardColour);
        for (int y = 0; y < screen_->h; ++y)
            std::fill(pixelAt(0, y), pixelAt(screen_->w, y), board);
        boardDrawn_ = true;
    }
    // Computed on the first call and reused by every later frame.
    static const std::vector<Offset> disc = discOffsets();
    const Uint32 unlit = mapped(unlitColour);
    for (int row = 0; row < matrixRows; ++row) {
        for (int column = 0; column < matrixColumns; ++column) {
            const Rgb lit = frame.at(column, row);
            // Black is unlit, as in drawLedGrid. A lit colour is mapped once per LED, not once per
            // pixel.
            const Uint32 colour = lit == Rgb{} ? unlit : mapped(lit);
            const int cx = ledCentreX(column);
            const int cy = ledCentreY(row);
            // An LED whose disc would reach the right or bottom edge is skipped, so a window
            // smaller than the matrix picture is never written past.
            if (cx + ledDiameter / 2 >= screen_->w || cy + ledDiameter / 2 >= screen_->h)
                continue;
            for (const Offset& at : disc)
                *pixelAt(cx + at.dx, cy + at.dy) = colour;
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
    // Every queued event is drained before returning, so an expose that arrives with a quit is
    // still recorded.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            open = false;
        if (event.type == SDL_VIDEOEXPOSE)
            exposed_ = true;
        // Escape or q close the window just as the window's close button does.
        if (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q))
            open = false;
    }
    return open;
}

} // namespace signemu
