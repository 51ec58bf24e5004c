#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "outputs/led_image.h"
#include "show/show_plan.h"

namespace signemu {

// Bounds on one animation, so a long rotating message cannot make a file
// (or a pause in the emulator) without end: past either the turn is cut.
inline constexpr int maxAnimationFrames = 1000;
inline constexpr long long maxAnimationMs = 120000;
// The shortest a frame is shown: viewers show shorter delays as 1/10 s.
inline constexpr long long minFrameMs = 20;
// Half the snapshot's size: a quarter of the pixels to compress, which is
// most of the time a turn takes to write.
inline constexpr LedScale animationScale{6, 5, 6};

struct AnimationLimits {
    int frames = maxAnimationFrames;
    long long ms = maxAnimationMs;
};

// Writes one full turn of the show as an animated GIF: a frame for each
// picture, shown for as long as the show keeps it (frames that come sooner
// than minFrameMs after the last are dropped). Logs when the turn was cut.
bool writeShowAnimation(const std::string& path, const ShowPlan& plan, std::time_t hostNow,
    const std::function<void(const std::string&)>& log, std::string& error, const AnimationLimits& limits = {});

} // namespace signemu
