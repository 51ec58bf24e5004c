#pragma once

#include <string>

#include "memory/sign_memory.h"

namespace signemu {

// Steps and step length of a mode's transition at the default speed; no steps: the mode has none.
struct Transition {
    int steps = 0;
    long long stepMs = 0;
};

Transition transitionOf(const std::string& mode);

// The special modes that play a built-in picture (welcome, fireworks, ...) before the text.
bool isGraphic(const std::string& mode);

// The mode as drawn: special modes this emulator does not draw are shown as
// interlock, as the sign does with special modes it lacks.
std::string drawnMode(const std::string& mode);

// The transition code `mode` uses: its one letter, or the special mode's character.
char transitionCode(const std::string& mode);

// Speed codes stretch or shorten every step.
long long scaled(long long ms, const Page& page);

// How long the page stands after its transition: nothing with the no-hold code.
long long holdTimeMs(const Page& page);

} // namespace signemu
