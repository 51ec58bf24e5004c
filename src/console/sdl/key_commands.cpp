#include "console/sdl/key_commands.h"

namespace console {

KeyCommand keyCommandFor(const SDL_keysym& key)
{
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    switch (key.sym) {
    case SDLK_BREAK:
        return KeyCommand::breakRun;
    case SDLK_PAUSE:
        // X11 reports Break as Pause with Ctrl held.
        return ctrl ? KeyCommand::breakRun : KeyCommand::pauseRun;
    case SDLK_SCROLLOCK:
        return ctrl ? KeyCommand::breakRun : KeyCommand::otherKey;
    case SDLK_NUMLOCK:
        return ctrl ? KeyCommand::pauseRun : KeyCommand::otherKey;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return alt ? KeyCommand::toggleFullScreen : KeyCommand::otherKey;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LMETA:
    case SDLK_RMETA:
    case SDLK_LSUPER:
    case SDLK_RSUPER:
    case SDLK_MODE:
        // Held on the way to Ctrl+Scroll Lock and the like; pressing one
        // must not count as the key that ends a pause.
        return KeyCommand::modifierOnly;
    default:
        return KeyCommand::otherKey;
    }
}

} // namespace console
