#pragma once

#include "memory/colour.h"

namespace signemu {

// Colour effects that change over time move on every this many ms.
inline constexpr long long colourStepMs = 250;

// The value an LED shows for a character of this colour: effects pick from
// the palette by the character's place and the time, so they visibly cycle.
Rgb colourAt(const Colour& colour, int charIndex, long long elapsedMs);

} // namespace signemu
