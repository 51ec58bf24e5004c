/*
 * Shows a TextScreen in an SDL 1.2 window of screenPixelWidth by screenPixelHeight. The
 * constructor only sets the caption. The first draw sets the video mode, windowed. Each draw maps
 * the CGA palette into the surface's pixel format, renders every cell into the locked surface and
 * flips it. toggleFullScreen switches mode and keeps the old one when the new one cannot be set.
 */
#include "console/sdl_window.h"

#include <cstdint>

#include "console/cga_palette.h"
#include "console/text_screen_renderer.h"

namespace console {

namespace {
constexpr int bitsPerPixel = 32;
constexpr const char* caption = "Untitled";
} // namespace

SdlWindow::SdlWindow() { SDL_WM_SetCaption(caption, caption); }

// surface_ and fullScreen_ change only on success, so a failed call leaves the previous mode
// recorded.
bool SdlWindow::setVideoMode(bool fullScreen)
{
    const Uint32 flags = SDL_SWSURFACE | (fullScreen ? SDL_FULLSCREEN : 0);
    SDL_Surface* surface = SDL_SetVideoMode(screenPixelWidth, screenPixelHeight, bitsPerPixel, flags);
    if (surface == nullptr) {
        return false;
    }
    surface_ = surface;
    fullScreen_ = fullScreen;
    return true;
}

void SdlWindow::draw(const TextScreen& screen)
{
    // Until a mode has been set, no window exists; a failure here is retried on the next draw.
    if (surface_ == nullptr && !setVideoMode(false)) {
        return;
    }
    // renderTextScreen writes 32-bit pixels, so a surface of any other depth is left undrawn.
    if (surface_->format->BytesPerPixel != sizeof(std::uint32_t)) {
        return;
    }
    PixelPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = SDL_MapRGB(surface_->format, cgaPalette[i].red, cgaPalette[i].green, cgaPalette[i].blue);
    }
    // Surfaces that need locking are only written between lock and unlock; a failed lock skips
    // this frame.
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
        return;
    }
    renderTextScreen(screen, palette, static_cast<std::uint32_t*>(surface_->pixels),
        surface_->pitch / static_cast<int>(sizeof(std::uint32_t)));
    if (SDL_MUSTLOCK(surface_)) {
        SDL_UnlockSurface(surface_);
    }
    SDL_Flip(surface_);
}

void SdlWindow::toggleFullScreen()
{
    // If the other mode cannot be had, stay in the one we have.
    const bool wasFullScreen = fullScreen_;
    // Setting the old mode again restores a usable surface when the switch failed partway.
    if (!setVideoMode(!wasFullScreen)) {
        setVideoMode(wasFullScreen);
    }
}

} // namespace console
