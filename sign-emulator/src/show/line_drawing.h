#pragma once

#include "show/led_frame.h"
#include "show/shown_line.h"

namespace signemu {

// Draws one character cell with its left edge at column `left`, in its look
// (small, bold, double width, shadow): the sign's way of drawing a character,
// which every face shares through drawLine.
void drawCharacterCell(LedFrame& frame, const ShownCell& cell, int left, int top, Rgb rgb);

// Draws the line onto the frame with its first cell at column `left`; cells
// off the face are cut. `globalMs` drives colour effects and blinking. With
// `cycleColours` every character takes the moving rainbow instead of its colour.
void drawLine(LedFrame& frame, const ShownLine& line, int left, int top, long long globalMs, bool cycleColours = false);

// Where a held line starts: centred when it fits, else at the left edge.
int heldLeft(const ShownLine& line);

// The line drawn in place, as hold shows it (centred when it fits).
LedFrame heldFrame(const ShownLine& line, long long globalMs);

// Milliseconds to the next change of a held picture (blinking, moving
// colours), -1 if it stays. `flashing`: the whole picture blinks (mode flash).
long long heldNextChange(const ShownLine& line, long long globalMs, bool flashing);

} // namespace signemu
