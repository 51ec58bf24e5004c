#pragma once

// The modes that are more than a transition and a pause, each drawn
// `localMs` into the page's turn. page_animation.cpp picks among them.

#include <string>

#include "memory/sign_memory.h"
#include "show/led_frame.h"
#include "show/shown_line.h"

namespace signemu {

// Explode: the message holds, then its dots fly apart in this many steps.
inline constexpr long long explodeStepMs = 50;
inline constexpr int explodeSteps = 20;

// moving_modes.cpp: rotate and compressed rotate, explode, slide.
TimedFrame animateRotate(const Page& page, const ShownLine& line, long long localMs, long long globalMs);
TimedFrame animateExplode(const Page& page, const ShownLine& line, long long localMs, long long globalMs);
TimedFrame animateSlide(const Page& page, const ShownLine& line, long long localMs, long long globalMs);
// How long the slide takes before its pause: each character travels from the right edge in turn.
long long slideMs(const Page& page, const LineSize& size);

// effect_modes.cpp: the graphic modes' stand-in picture, twinkle, cycle colours.
TimedFrame animateGraphic(const std::string& mode, const ShownLine& line, long long localMs, long long globalMs);
TimedFrame animateTwinkle(const ShownLine& line, long long globalMs);
TimedFrame animateCycleColours(const ShownLine& line, long long globalMs);

} // namespace signemu
