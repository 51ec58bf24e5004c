// The report window on SDL 1.2: built into a module of its own (see
// window_backend_module.h), the only part of marqueon that links SDL.

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/bell_tone.h"
#include "console/cga_palette.h"
#include "console/sdl/key_commands.h"
#include "console/text_screen_renderer.h"
#include "console/window_backend.h"

namespace console {

namespace {

constexpr int bitsPerPixel = 32;
// Where the window system offers no descriptor to sleep on, events are
// looked at this often.
constexpr int pollStepMs = 16;

class SdlWindowBackend final : public WindowBackend {
public:
    SdlWindowBackend()
    {
        if (pipe(wakePipe_) == 0) {
            for (const int end : wakePipe_) {
                fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
                fcntl(end, F_SETFD, FD_CLOEXEC);
            }
        }
    }

    bool windowCanBeSeen() override
    {
        if (visible_ == Visibility::untried) {
            visible_ = startVideo() ? Visibility::yes : Visibility::no;
        }
        return visible_ == Visibility::yes;
    }

    bool open(const char* caption, int width, int height) override
    {
        width_ = width;
        height_ = height;
        SDL_WM_SetCaption(caption, caption);
        if (!setVideoMode(false)) {
            return false;
        }
        findEventDescriptor();
        return true;
    }

    void present(const TextScreen& screen) override
    {
        if (surface_ == nullptr || surface_->format->BytesPerPixel != sizeof(std::uint32_t)) {
            return;
        }
        PixelPalette palette{};
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = SDL_MapRGB(surface_->format, cgaPalette[i].red, cgaPalette[i].green, cgaPalette[i].blue);
        }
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

    void waitEvents(int timeoutMs, const std::function<void(const WindowEvent&)>& handle) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Drawing and other calls read the window's connection too, so
            // events may already be queued: take those before sleeping.
            WindowEvent event;
            if (takeEvent(event)) {
                handle(event);
                return;
            }
            if (woken()) {
                return;
            }
            const auto left
                = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                return;
            }
            pollfd watched[2] = {{wakePipe_[0], POLLIN, 0}, {eventDescriptor_, POLLIN, 0}};
            const int sleep
                = eventDescriptor_ >= 0 ? static_cast<int>(left) : std::min(static_cast<int>(left), pollStepMs);
            poll(watched, 2, sleep);
        }
    }

    void wake() override
    {
        const char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const auto written = write(wakePipe_[1], &byte, 1);
    }

    void toggleFullScreen() override
    {
        // If the other mode cannot be had, stay in the one we have.
        const bool wasFullScreen = fullScreen_;
        if (!setVideoMode(!wasFullScreen)) {
            setVideoMode(wasFullScreen);
        }
        findEventDescriptor();
    }

    void startBell() override { bell_.start(); }

private:
    enum class Visibility { untried, yes, no };

    // Where the Wayland client library looks for its socket: WAYLAND_DISPLAY
    // when it is a full path, else a name in XDG_RUNTIME_DIR, which must be one.
    static bool waylandSocketCanBeFound()
    {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        return (display != nullptr && display[0] == '/') || (runtime != nullptr && runtime[0] == '/');
    }

    static bool startVideo()
    {
        // Our own SIGINT/SIGTERM handlers stay in charge of stopping the run.
        setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
        // A 640x400 text screen needs no OpenGL: plain blits work on any X or
        // Wayland server, remote ones included, and spare the process a GL
        // driver's threads. A user's own choice still wins.
        setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
        // The Wayland client library says "XDG_RUNTIME_DIR is invalid or not
        // set" on standard error when it cannot tell where its socket is (as
        // under su or in a bare ssh session): SDL is then told to try X11
        // alone, as it would end up there anyway.
        if (!waylandSocketCanBeFound()) {
            setenv("SDL_VIDEODRIVER", "x11", 0);
        }
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
            return false;
        }
        // Without a display SDL still starts, on a driver that draws nowhere;
        // only a driver that talks to a display server shows anything.
        char driver[32] = {};
        if (SDL_VideoDriverName(driver, sizeof driver) != nullptr
            && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0)) {
            return true;
        }
        SDL_Quit();
        return false;
    }

    bool setVideoMode(bool fullScreen)
    {
        const Uint32 flags = SDL_SWSURFACE | (fullScreen ? SDL_FULLSCREEN : 0);
        SDL_Surface* surface = SDL_SetVideoMode(width_, height_, bitsPerPixel, flags);
        if (surface == nullptr) {
            return false;
        }
        surface_ = surface;
        fullScreen_ = fullScreen;
        return true;
    }

    // The X connection's socket turns readable when events arrive, so the
    // loop can sleep in poll() instead of looking every few milliseconds.
    void findEventDescriptor()
    {
        eventDescriptor_ = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info{};
        SDL_VERSION(&info.version);
        if (SDL_GetWMInfo(&info) == 1 && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
            eventDescriptor_ = ConnectionNumber(info.info.x11.display);
        }
#endif
    }

    bool takeEvent(WindowEvent& event)
    {
        SDL_Event sdlEvent;
        while (SDL_PollEvent(&sdlEvent) != 0) {
            switch (sdlEvent.type) {
            case SDL_QUIT:
                event = WindowEvent{WindowEvent::Kind::closeRequested};
                return true;
            case SDL_VIDEOEXPOSE:
                event = WindowEvent{WindowEvent::Kind::exposed};
                return true;
            case SDL_KEYDOWN:
                event = WindowEvent{WindowEvent::Kind::key, keyCommandFor(sdlEvent.key.keysym)};
                return true;
            default:
                break;
            }
        }
        return false;
    }

    bool woken()
    {
        char bytes[64];
        bool any = false;
        while (read(wakePipe_[0], bytes, sizeof bytes) > 0) {
            any = true;
        }
        return any;
    }

    Visibility visible_ = Visibility::untried;
    SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool fullScreen_ = false;
    int eventDescriptor_ = -1;
    int wakePipe_[2] = {-1, -1};
    BellTone bell_;
};

} // namespace

} // namespace console

extern "C" __attribute__((visibility("default"))) console::WindowBackend* marqueonWindowBackend()
{
    static console::SdlWindowBackend backend;
    return &backend;
}
