#pragma once

#include <cstddef>
#include <vector>

#include "memory/colour.h"
#include "memory/sign_clock.h"
#include "memory/sign_memory.h"

namespace signemu {

// The most cells one page expands to. A text of thousands of string calls,
// each calling a long string, would otherwise grow into billions of cells;
// past this many the line is cut. The largest text file holds fewer bytes.
inline constexpr std::size_t maxShownCells = 65536;

// One thing drawn along the line: a character cell or a small dots picture.
struct ShownCell {
    char ch = ' ';
    Colour colour;
    bool flash = false;
    bool compressed = false;             // half-width characters (compressed rotate)
    const MemoryFile* picture = nullptr; // a small dots picture instead of a character
    int width = 0;                       // columns taken, the gap after it included
};

// A page with its inserts filled in, as the sign draws it at one moment: at
// most maxShownCells cells.
struct ShownLine {
    std::vector<ShownCell> cells;
    int width = 0;          // columns of the whole line, no gap after the last cell
    bool hasTime = false;   // changes when the clock's minute does
    bool hasFlash = false;  // flashing characters blink
    bool hasEffect = false; // a colour effect that changes over time
};

// `memory` may be null (no strings or pictures to fill in).
ShownLine expandPage(const Page& page, const SignMemory* memory, const SignClock& clock, const CalendarTime& now,
    bool compressed = false);

} // namespace signemu
