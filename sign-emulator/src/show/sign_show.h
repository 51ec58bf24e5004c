#pragma once

#include <cstddef>
#include <ctime>
#include <vector>

#include "memory/sign_memory.h"
#include "show/led_frame.h"

namespace signemu {

struct ShowEntry {
    char label = 'A';
    const Page* page = nullptr;
};

// The most pages the show takes turns on. The largest text file holds fewer,
// but a run sequence may name a file again and again, each time with all its
// pages; past this many the rest are left out, so the show stays small.
inline constexpr std::size_t maxShownPages = 32768;

// The pages the sign takes turns showing, in order: the priority file's while
// it holds a message, otherwise those of the run sequence's text files that
// hold text (and, for a sequence run by times, are within their times); at
// most maxShownPages of them.
std::vector<ShowEntry> showList(const SignMemory& memory, std::time_t hostNow);

// What the sign's face shows `elapsedMs` after the display last started over
// (memory.displayEpoch), and when that picture next changes (-1: it stays
// until the memory changes). With firstFrameHeld: the first page, drawn in place.
TimedFrame showAt(
    const SignMemory& memory, long elapsedMs, std::time_t hostNow, Animation animation = Animation::running);

} // namespace signemu
