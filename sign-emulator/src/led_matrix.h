#pragma once

#include <array>
#include <string>

#include "colour.h"
#include "shown_line.h"
#include "sign_memory.h"

namespace signemu {

// The sign face: one line of 7 LED rows by 80 columns.
inline constexpr int matrixColumns = 80;
inline constexpr int matrixRows = 7;
// Rotate moves the text one column per step (at the sign's default speed).
inline constexpr long rotateStepMs = 25;
inline constexpr long flashHalfPeriodMs = 500;
// How long a message stands after its transition, at the default speed.
inline constexpr long holdMs = 4000;
// How long a special graphic (welcome, fireworks, ...) plays before its text.
inline constexpr long graphicMs = 3000;

struct LedFrame {
    // An unlit LED is {0,0,0}.
    std::array<Rgb, matrixColumns * matrixRows> leds{};

    Rgb at(int column, int row) const { return leds[static_cast<std::size_t>(row * matrixColumns + column)]; }
    void set(int column, int row, Rgb value) { leds[static_cast<std::size_t>(row * matrixColumns + column)] = value; }
    bool operator==(const LedFrame&) const = default;
};

enum class Animation { running, firstFrameHeld };

// A picture and when it next changes: -1 if it stays as it is.
struct TimedFrame {
    LedFrame frame;
    long nextChangeMs = -1;
};

// The line drawn in place, as hold shows it (centred when it fits).
LedFrame heldFrame(const ShownLine& line, long globalMs);

// How long the sign spends on a page in `mode` (its transition, its pause, and
// for explode its exit), given the line as drawn.
long pageDurationMs(const Page& page, const std::string& mode, const ShownLine& line);

// The page `localMs` into its turn in `mode`, coming in over `before` (what
// the display showed when its turn began). `globalMs` drives colour effects
// and blinking, which run on across pages.
TimedFrame animatePage(const Page& page, const std::string& mode, const ShownLine& line, const LedFrame& before,
    long localMs, long globalMs);

// What `before` is for the page after one in `mode`: the last picture it leaves.
LedFrame leftBehind(const std::string& mode, const ShownLine& line, long globalMs);

// The modes automode picks from, in turn.
std::string automodeChoice(std::size_t turn);

// Draws a page alone, as the sign shows it `elapsedMs` after the text
// arrived, its turn repeating. With firstFrameHeld every mode is drawn in
// place, as hold draws it. Inserts are left out (no memory to fill them from).
LedFrame renderPage(const Page& page, long elapsedMs, Animation animation = Animation::running);

} // namespace signemu
