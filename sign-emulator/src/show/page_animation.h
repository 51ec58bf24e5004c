#pragma once

#include <cstddef>
#include <string>

#include "memory/sign_memory.h"
#include "show/led_frame.h"
#include "show/shown_line.h"

namespace signemu {

// How long the sign spends on a page in `mode` (its transition, its pause, and
// for explode its exit), given the size of the line as drawn; at least 1 ms.
long long pageDurationMs(const Page& page, const std::string& mode, const LineSize& size);

// The page `localMs` into its turn in `mode`, coming in over `before` (what
// the display showed when its turn began). `globalMs` drives colour effects
// and blinking, which run on across pages.
TimedFrame animatePage(const Page& page, const std::string& mode, const ShownLine& line, const LedFrame& before,
    long long localMs, long long globalMs);

// What `before` is for the page after one in `mode`: the last picture it leaves.
LedFrame leftBehind(const std::string& mode, const ShownLine& line, long long globalMs);

// The modes automode picks from, in turn.
std::string automodeChoice(std::size_t turn);

// Draws a page alone, as the sign shows it `elapsedMs` after the text
// arrived, its turn repeating. With firstFrameHeld every mode is drawn in
// place, as hold draws it. Inserts are left out (no memory to fill them from).
LedFrame renderPage(const Page& page, long long elapsedMs, Animation animation = Animation::running);

} // namespace signemu
