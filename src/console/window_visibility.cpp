#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "console/window_console.h"
#include "platform/display_named.h"

bool windowCanBeSeen()
{
    if (!platform::displayNamed()) {
        return false;
    }
    // Our own SIGINT/SIGTERM handlers stay in charge of stopping the run.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    // A 640x400 text screen needs no OpenGL: plain blits work on any X or
    // Wayland server, remote ones included, and spare the process a GL
    // driver's threads. A user's own choice still wins.
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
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
