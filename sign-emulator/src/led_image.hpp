#pragma once

#include <cstdint>
#include <vector>

#include "led_matrix.hpp"

namespace signemu {

// How the LED matrix is drawn as a picture: round LEDs on a dark board.
inline constexpr int kLedPitch = 12; // pixels from one LED centre to the next
inline constexpr int kLedDiameter = 9;
inline constexpr int kBoardMargin = 12;
inline constexpr Rgb kBoardColour{0x10, 0x10, 0x10};
inline constexpr Rgb kUnlitColour{0x30, 0x28, 0x28};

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
inline int led_centre_x(int column) { return kBoardMargin + column * kLedPitch + kLedPitch / 2; }
inline int led_centre_y(int row) { return kBoardMargin + row * kLedPitch + kLedPitch / 2; }

Image draw_leds(const LedFrame& frame);

} // namespace signemu
