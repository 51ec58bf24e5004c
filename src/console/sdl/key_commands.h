#pragma once

#include <SDL.h>

#include "console/key_command.h"

namespace console {

// What an SDL key press asks of the report window.
KeyCommand keyCommandFor(const SDL_keysym& key);

} // namespace console
