#include "outputs/led_image.h"

namespace signemu {

Image drawLeds(const LedFrame& frame)
{
    Image image;
    image.width = matrixColumns * ledPitch + 2 * boardMargin;
    image.height = matrixRows * ledPitch + 2 * boardMargin;
    image.rgb.resize(static_cast<std::size_t>(image.width * image.height * 3));
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        image.rgb[i] = boardColour.r;
        image.rgb[i + 1] = boardColour.g;
        image.rgb[i + 2] = boardColour.b;
    }
    // Twice the radius, so the disc test stays in integers and centres on the pixel.
    const int r2 = ledDiameter;
    for (int row = 0; row < matrixRows; ++row) {
        for (int column = 0; column < matrixColumns; ++column) {
            const Rgb lit = frame.at(column, row);
            const Rgb colour = (lit == Rgb{}) ? unlitColour : lit;
            const int cx = ledCentreX(column);
            const int cy = ledCentreY(row);
            for (int dy = -ledDiameter / 2; dy <= ledDiameter / 2; ++dy) {
                for (int dx = -ledDiameter / 2; dx <= ledDiameter / 2; ++dx) {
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
