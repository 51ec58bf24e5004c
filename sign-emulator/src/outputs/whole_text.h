#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "memory/sign_memory.h"
#include "outputs/led_image.h"

namespace signemu {

// The whole text of a page in rows of at most this many LED columns (80
// characters of the sign's usual width), cut between characters.
inline constexpr int wholeRowColumns = 480;
// The most rows the picture has, over all its pages; the text past them is
// left out, so a long show gives a picture of bounded size.
inline constexpr int maxWholeRows = 48;
// Smaller LEDs than the snapshot's, so that a long text stays a picture a viewer opens.
inline constexpr LedScale wholeScale{6, 5, 6};

// Every page the sign takes turns on, its inserts filled in, its whole line
// drawn in place (no animation) and wrapped into rows one under another,
// an unlit row between two pages. `cut` tells whether text was left out.
Image drawWholeText(const SignMemory& memory, std::time_t hostNow, bool& cut);

// Writes drawWholeText's picture as a PNG; logs when text was left out.
bool writeWholeText(const std::string& path, const SignMemory& memory, std::time_t hostNow,
    const std::function<void(const std::string&)>& log, std::string& error);

} // namespace signemu
