#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include <optional>

#include "memory/colour.h"
#include "memory/sign_clock.h"
#include "memory/sign_memory.h"
#include "show/char_looks.h"
#include "show/font5x7.h"
#include "show/led_frame.h"

namespace signemu {

class StringSizes;

// The most cells one page expands to. A text of thousands of string calls,
// each calling a long string, would otherwise grow into billions of cells;
// past this many the line is cut. The largest text file holds fewer bytes.
inline constexpr std::size_t maxShownCells = 65536;

// One thing drawn along the line: a character cell or a small dots picture.
struct ShownCell {
    char ch = ' ';
    const Glyph* glyph = nullptr; // the model's glyph for `ch`; null: glyphFor(ch)
    Colour colour;
    CharLook look;
    std::optional<Rgb> shadowColour; // none: the shadow takes the character's colour at half strength
    bool flash = false;
    bool compressed = false;             // half-width characters (compressed rotate)
    const MemoryFile* picture = nullptr; // a small dots picture instead of a character
    int width = 0;                       // columns taken, the gap after it included
    int left = 0;                        // columns from the line's start: the widths before it
};

// What the show's timing needs of a line, which can be worked out without
// keeping its cells.
struct LineSize {
    int width = 0;              // columns of the whole line, no gap after the last cell
    std::size_t cells = 0;      // at most maxShownCells
    long long slideColumns = 0; // columns slide moves its cells, all of them together
    bool hasTime = false;       // changes when the clock's minute does
};

// A page with its inserts filled in, as the sign draws it at one moment: at
// most maxShownCells cells, in order of their left edges.
struct ShownLine {
    std::vector<ShownCell> cells;
    LineSize size;
    bool hasFlash = false;  // flashing characters blink
    bool hasEffect = false; // a colour effect that changes over time
};

// Where a line `width` columns wide stands when held: centred when it fits, else at the left edge.
inline int centredLeft(int width) { return width <= matrixColumns ? (matrixColumns - width) / 2 : 0; }

// How far slide moves a cell `cellLeft` columns into a line standing at
// `lineLeft`: from the face's right edge to its place, if that is on the face.
inline int slideTravel(int lineLeft, int cellLeft) { return std::max(0, matrixColumns - lineLeft - cellLeft); }

// `memory` may be null (no strings or pictures to fill in).
ShownLine expandPage(const Page& page, const SignMemory* memory, const SignClock& clock, const CalendarTime& now,
    bool compressed = false);

// The size expandPage's line would have, in one pass over the page's
// characters: each string call is taken whole from `strings`.
LineSize measurePage(const Page& page, const SignMemory* memory, const SignClock& clock, const CalendarTime& now,
    bool compressed, StringSizes& strings);

} // namespace signemu
