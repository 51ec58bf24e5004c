/*
 * Draws an LedFrame as an RGB picture: every pixel is first painted the board colour, then each
 * LED becomes a filled disc at its centre pixel, in its frame colour or, when the frame has it
 * black, the unlit colour.
 */
#include "led_image.hpp"

namespace signemu {

Image draw_leds(const LedFrame& frame)
{
    Image image;
    image.width = kMatrixColumns * kLedPitch + 2 * kBoardMargin;
    image.height = kMatrixRows * kLedPitch + 2 * kBoardMargin;
    image.rgb.resize(static_cast<std::size_t>(image.width * image.height * 3));
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        image.rgb[i] = kBoardColour.r;
        image.rgb[i + 1] = kBoardColour.g;
        image.rgb[i + 2] = kBoardColour.b;
    }
    // Twice the radius, so the disc test stays in integers and centres on the pixel.
    const int r2 = kLedDiameter;
    for (int row = 0; row < kMatrixRows; ++row) {
        for (int column = 0; column < kMatrixColumns; ++column) {
            const Rgb lit = frame.at(column, row);
            const Rgb colour = (lit == Rgb{}) ? kUnlitColour : lit;
            const int cx = led_centre_x(column);
            const int cy = led_centre_y(row);
            for (int dy = -kLedDiameter / 2; dy <= kLedDiameter / 2; ++dy) {
                for (int dx = -kLedDiameter / 2; dx <= kLedDiameter / 2; ++dx) {
                    // Keeps pixels with dx²+dy² ≤ (diameter/2)², scaled by 4; with diameter 9,
                    // dx=4,dy=0 gives 64 ≤ 81 and is drawn, while the corner dx=4,dy=4 gives 128
                    // and is skipped.
                    if (4 * (dx * dx + dy * dy) > r2 * r2)
                        continue;
                    const auto at = static_cast<std::size_t>(((cy + dy) * image.width + cx + dx) * 3);
                    image.rgb[at] = colour.r;
                    image.rgb[at + 1] = colour.g;
                    image.rgb[at + 2] = colour.b;
                }
            }
        }
    }
    return image;
}

} // namespace signemu
