#pragma once

#include <array>

#include "colour.h"
#include "sign_memory.h"

namespace signemu {

// The sign face: one line of 7 LED rows by 80 columns.
inline constexpr int matrixColumns = 80;
inline constexpr int matrixRows = 7;
// Rotate moves the text one column per step.
inline constexpr long rotateStepMs = 25;
inline constexpr long flashHalfPeriodMs = 500;

struct LedFrame {
    // An unlit LED is {0,0,0}.
    std::array<Rgb, matrixColumns * matrixRows> leds{};

    Rgb at(int column, int row) const { return leds[static_cast<std::size_t>(row * matrixColumns + column)]; }
    void set(int column, int row, Rgb value) { leds[static_cast<std::size_t>(row * matrixColumns + column)] = value; }
};

enum class Animation { running, firstFrameHeld };

// Draws a page as the sign shows it `elapsed_ms` after the text arrived.
// With FirstFrameHeld every mode is drawn in place, as hold draws it.
LedFrame renderPage(const Page& page, long elapsedMs, Animation animation = Animation::running);

// The time, in ms after the text arrived, at which the page's picture next
// differs from the one at `elapsedMs`; -1 when it never changes again. The
// window sleeps until then, so every moving mode and timed colour effect
// must be counted here.
long nextChangeMs(const Page& page, long elapsedMs);

// The page the sign shows: the first page of the first text file holding text.
const Page* pageOnShow(const SignMemory& memory);

} // namespace signemu
