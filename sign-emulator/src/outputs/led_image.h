#pragma once

#include <cstdint>
#include <vector>

#include "show/led_frame.h"

namespace signemu {

// How the LED matrix is drawn as a picture: round LEDs on a dark board.
inline constexpr int ledPitch = 12; // pixels from one LED centre to the next
inline constexpr int ledDiameter = 9;
inline constexpr int boardMargin = 12;
inline constexpr Rgb boardColour{0x10, 0x10, 0x10};
inline constexpr Rgb unlitColour{0x30, 0x28, 0x28};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // row-major, 3 bytes a pixel

    Rgb pixel(int x, int y) const
    {
        const auto at = static_cast<std::size_t>((y * width + x) * 3);
        return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// Centre pixel of an LED in the drawn image.
inline int ledCentreX(int column) { return boardMargin + column * ledPitch + ledPitch / 2; }
inline int ledCentreY(int row) { return boardMargin + row * ledPitch + ledPitch / 2; }

// Any number of LEDs in rows, drawn alike: `leds` row-major, `columns` a row.
struct LedGrid {
    int columns = 0;
    int rows = 0;
    std::vector<Rgb> leds; // unlit: {0,0,0}
};

// How big the LEDs are drawn: pixels from centre to centre, their diameter, the board's margin.
struct LedScale {
    int pitch = ledPitch;
    int diameter = ledDiameter;
    int margin = boardMargin;
};

Image drawLedGrid(const LedGrid& grid, const LedScale& scale = {});

Image drawLeds(const LedFrame& frame);

} // namespace signemu
