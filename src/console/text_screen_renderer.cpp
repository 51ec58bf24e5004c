/*
 * Draws the 80x25-style text screen into a caller-owned 32-bit pixel buffer, one glyph-sized block
 * per cell, turning each glyph row's bits into foreground or background pixels. The caller
 * supplies the palette in its surface's pixel format and the row pitch, so the same routine can
 * fill either a tightly packed buffer or a wider surface.
 */
#include "console/text_screen_renderer.h"

#include "console/cp437_font.h"

namespace console {

// The header's pixel sizes hard-code 8x16 cells, so these checks fail the build if the font's
// glyph size ever differs.
static_assert(screenPixelWidth == screenColumns * glyphWidth);
static_assert(screenPixelHeight == screenRows * glyphHeight);

void renderTextScreen(const TextScreen& screen, const PixelPalette& palette, std::uint32_t* pixels, int pitch)
{
    // Rows and columns are 1-based here, matching TextScreen::cell; the pixel offsets below
    // subtract one.
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& cell = screen.cell(row, column);
            const Glyph& glyph = cp437Glyph(cell.code);
            // The low nibble of the attribute picks the foreground colour and the high nibble the
            // background, so 0x1F gives colour 15 on colour 1.
            const std::uint32_t foreground = palette[cell.attribute & 0x0F];
            const std::uint32_t background = palette[cell.attribute >> 4];
            // With 8x16 glyphs and pitch 640, cell (2, 3) starts at 1*16*640 + 2*8 = 10256.
            std::uint32_t* cellTopLeft = pixels + (row - 1) * glyphHeight * pitch + (column - 1) * glyphWidth;
            for (int y = 0; y < glyphHeight; ++y) {
                std::uint32_t* out = cellTopLeft + y * pitch;
                const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
                for (int x = 0; x < glyphWidth; ++x) {
                    // The leftmost pixel comes from the glyph byte's top bit: x = 0 tests 0x80 and
                    // x = 7 tests 0x01.
                    out[x] = (bits & (0x80 >> x)) ? foreground : background;
                }
            }
        }
    }
}

} // namespace console
