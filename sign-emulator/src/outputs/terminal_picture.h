#pragma once

#include <string>

#include "show/led_frame.h"

namespace signemu {

// How many colours the terminal shows: 24-bit, or the 256 of xterm's palette.
enum class TerminalColours { direct, palette256 };

// From the environment as terminals set it: COLORTERM "truecolor" or "24bit"
// means 24-bit colour; anything else gets the 256-colour palette, which every
// terminal that draws colour at all understands.
TerminalColours terminalColoursFrom(const char* colorTerm);

// The xterm palette entry nearest to `colour`: its 6x6x6 cube or its grey ramp.
int nearestPaletteColour(Rgb colour);

// Lines of terminal cells the face takes: two LED rows a cell, in half blocks.
inline constexpr int faceLines = (matrixRows + 1) / 2;

// Line `line` (0 to faceLines - 1) of the face as escape sequences and half
// blocks: columns `firstColumn` to `firstColumn + width - 1` of the face, the
// upper LED of each cell in the foreground colour, the lower in the
// background; unlit LEDs in the board's unlit colour. Ends with the
// colours reset.
std::string faceLine(const LedFrame& frame, int line, int firstColumn, int width, TerminalColours colours);

} // namespace signemu
