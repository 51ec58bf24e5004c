#pragma once

#include <array>

#include "colour.hpp"
#include "sign_memory.hpp"

namespace signemu {

// The sign face: one line of 7 LED rows by 80 columns.
inline constexpr int kMatrixColumns = 80;
inline constexpr int kMatrixRows = 7;
// Rotate moves the text one column per step.
inline constexpr long kRotateStepMs = 25;
inline constexpr long kFlashHalfPeriodMs = 500;

struct LedFrame {
    // An unlit LED is {0,0,0}.
    std::array<Rgb, kMatrixColumns * kMatrixRows> leds{};

    Rgb at(int column, int row) const { return leds[static_cast<std::size_t>(row * kMatrixColumns + column)]; }
    void set(int column, int row, Rgb value) { leds[static_cast<std::size_t>(row * kMatrixColumns + column)] = value; }
};

enum class Animation { Running, FirstFrameHeld };

// Draws a page as the sign shows it `elapsed_ms` after the text arrived.
// With FirstFrameHeld every mode is drawn in place, as hold draws it.
LedFrame render_page(const Page& page, long elapsed_ms, Animation animation = Animation::Running);

// The page the sign shows: the first page of the first text file holding text.
const Page* page_on_show(const SignMemory& memory);

} // namespace signemu
