#pragma once

#include <array>
#include <cstddef>

#include "memory/colour.h"

namespace signemu {

// The sign face: one line of 7 LED rows by 80 columns.
inline constexpr int matrixColumns = 80;
inline constexpr int matrixRows = 7;
// Rotate moves the text one column per step (at the sign's default speed).
inline constexpr long long rotateStepMs = 25;
inline constexpr long long flashHalfPeriodMs = 500;
// How long a message stands after its transition, at the default speed.
inline constexpr long long holdMs = 4000;
// How long a special graphic (welcome, fireworks, ...) plays before its text.
inline constexpr long long graphicMs = 3000;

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
    long long nextChangeMs = -1;
};

} // namespace signemu
