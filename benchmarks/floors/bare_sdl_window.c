/* Floor for the report window: a bare SDL 1.2 program that opens the same
 * 640x400 window captioned "Untitled" without OpenGL, draws it once and
 * quits; with --idle SECONDS it then keeps the window up for that long,
 * looking at its events as a plain SDL loop does (every 16 ms).
 *
 *   bare_sdl_window [--idle SECONDS]
 */
#include <SDL.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    double idleSeconds = 0.0;
    if (argc > 2 && strcmp(argv[1], "--idle") == 0)
        idleSeconds = atof(argv[2]);
    setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0)
        return 2;
    SDL_WM_SetCaption("Untitled", "Untitled");
    SDL_Surface* screen = SDL_SetVideoMode(640, 400, 32, SDL_SWSURFACE);
    if (screen == NULL)
        return 2;
    SDL_LockSurface(screen);
    for (int y = 0; y < screen->h; ++y) {
        Uint32* row = (Uint32*)((Uint8*)screen->pixels + y * screen->pitch);
        for (int x = 0; x < screen->w; ++x)
            row[x] = SDL_MapRGB(screen->format, (x & 8) ? 0xAA : 0, (x & 8) ? 0xAA : 0, (x & 8) ? 0xAA : 0);
    }
    SDL_UnlockSurface(screen);
    SDL_Flip(screen);
    const Uint32 until = SDL_GetTicks() + (Uint32)(idleSeconds * 1000.0);
    SDL_Event event;
    while (SDL_GetTicks() < until) {
        while (SDL_PollEvent(&event)) {}
        SDL_Delay(16);
    }
    SDL_Quit();
    return 0;
}
