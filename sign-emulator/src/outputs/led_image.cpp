/*
 * Turns a grid of LED colours into an RGB picture. The whole image is first filled with the board
 * colour, then each LED is painted as a filled disc centred in its pitch-sized cell, in its own
 * colour or the dim unlit colour when it is black. drawLeds wraps drawLedGrid for the fixed matrix
 * size at the default scale.
 */
#include "outputs/led_image.h"

namespace signemu {

Image drawLedGrid(const LedGrid& grid, const LedScale& scale)
{
    Image image;
    // Each LED takes one pitch and the board adds a margin on both sides: 10 columns at pitch 12
    // and margin 12 give 10*12 + 24 = 144 pixels.
    image.width = grid.columns * scale.pitch + 2 * scale.margin;
    image.height = grid.rows * scale.pitch + 2 * scale.margin;
    image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        image.rgb[i] = boardColour.r;
        image.rgb[i + 1] = boardColour.g;
        image.rgb[i + 2] = boardColour.b;
    }
    const int r = scale.diameter / 2;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const Rgb lit = grid.leds[static_cast<std::size_t>(row * grid.columns + column)];
            const Rgb colour = (lit == Rgb{}) ? unlitColour : lit;
            const int cx = scale.margin + column * scale.pitch + scale.pitch / 2;
            const int cy = scale.margin + row * scale.pitch + scale.pitch / 2;
            // With diameter 9, r is 4 and a 9x9 square is scanned: offset (4,2) gives 4*20 = 80 ≤
            // 81 and is painted, while (4,3) gives 100 and is skipped.
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    // Twice the radius, so the disc test stays in integers and centres on the pixel.
                    if (4 * (dx * dx + dy * dy) > scale.diameter * scale.diameter)
                        continue;
                    const auto at = (static_cast<std::size_t>(cy + dy) * static_cast<std::size_t>(image.width)
                                        + static_cast<std::size_t>(cx + dx))
                        * 3;
                    image.rgb[at] = colour.r;
                    image.rgb[at + 1] = colour.g;
                    image.rgb[at + 2] = colour.b;
                }
            }
        }
    }
    return image;
}

Image drawLeds(const LedFrame& frame)
{
    return drawLedGrid(LedGrid{matrixColumns, matrixRows, {frame.leds.begin(), frame.leds.end()}});
}

} // namespace signemu
