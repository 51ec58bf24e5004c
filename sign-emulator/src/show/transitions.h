#pragma once

#include "show/led_frame.h"

namespace signemu {

// One step (1..steps) of a transition: `after` coming in over `before`.
// `code` is the mode's transition code (transitionCode); an unknown one shows `after`.
LedFrame transitionStep(char code, int step, int steps, const LedFrame& before, const LedFrame& after);

// The families, each in a file of its own.
// Rolls: the pictures move (roll up/down/left/right, scroll, roll in/out).
LedFrame rollStep(char code, int step, const LedFrame& before, const LedFrame& after);
// Wipes: the pictures stand and a border between them moves (wipe up/down/left/right/in/out, clock).
LedFrame wipeStep(char code, int step, int steps, const LedFrame& before, const LedFrame& after);
// Special modes: sparkle, snow, interlock, switch, spray, starburst.
LedFrame specialStep(char code, int step, int steps, const LedFrame& before, const LedFrame& after);

} // namespace signemu
