#pragma once

#include <ctime>

#include "memory/show_list.h"
#include "memory/sign_memory.h"
#include "show/led_frame.h"

namespace signemu {

// What the sign's face shows `elapsedMs` after the display last started over
// (memory.displayEpoch), and when that picture next changes (-1: it stays
// until the memory changes). With firstFrameHeld: the first page, drawn in
// place. Plans the whole show for one frame: what draws many frames keeps a
// ShowPlan instead.
TimedFrame showAt(
    const SignMemory& memory, long long elapsedMs, std::time_t hostNow, Animation animation = Animation::running);

} // namespace signemu
