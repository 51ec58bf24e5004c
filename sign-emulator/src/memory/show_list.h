#pragma once

#include <cstddef>
#include <ctime>
#include <vector>

#include "memory/sign_memory.h"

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

// What the face shows: the pages in turn, or one page held still.
struct ShowPages {
    std::vector<ShowEntry> entries;
    bool held = false;  // an empty run sequence was sent: the first file with text stands still
    bool timed = false; // which pages are shown changes with the sign's minute (files' start and stop times)
};

ShowPages showPages(const SignMemory& memory, std::time_t hostNow);

// Whether the display shows anything: some page it takes turns on (or holds)
// has a character. False when it stands blank: after a configuration or a
// clear, with its files emptied, or with only a blank priority message.
// Inserts count as characters, though an empty string shows nothing. Stops
// at the first such page, so it is cheap to ask after every command.
bool showsText(const SignMemory& memory, std::time_t hostNow);

} // namespace signemu
