/*
 * Draws shown lines onto an LedFrame. drawLine visits only the cells that overlap the face, skips
 * flashing cells during off half-periods, and sends dots pictures to drawPicture and characters to
 * drawCharacterCell, with a colour from colourAt. heldFrame draws a line at heldLeft from row 0,
 * and heldNextChange tells callers how long that picture stays unchanged. Every dot is clipped
 * against matrixColumns and matrixRows.
 */
#include "show/line_drawing.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "show/colour_effects.h"
#include "show/font5x7.h"

namespace signemu {
namespace {

// Turns a picture's pixel value into the colour code character '0' + pixel and looks that up, so
// pixel 3 uses code '3'; a failed lookup gives black.
Rgb pixelColour(std::uint8_t pixel)
{
    if (pixel == 0)
        return {};
    const auto colour = colourFromCode(static_cast<char>('0' + pixel));
    return colour ? colour->rgb : Rgb{};
}

// A small dots picture, centred on the rows when it is shorter than the face.
void drawPicture(LedFrame& frame, const MemoryFile& picture, int left, int top)
{
    const int rows = static_cast<int>(picture.rows);
    // With a face of 8 rows, a 4-row picture starts (8 - 4) / 2 = 2 rows below top; a picture as
    // tall as the face or taller starts at top and is cut below.
    const int pictureTop = top + (rows < matrixRows ? (matrixRows - rows) / 2 : 0);
    for (int r = 0; r < rows; ++r) {
        const int y = pictureTop + r;
        if (y < 0 || y >= matrixRows)
            continue;
        for (int c = 0; c < static_cast<int>(picture.columns); ++c) {
            const int x = left + c;
            const std::uint8_t pixel
                = picture.pixels[static_cast<std::size_t>(r) * picture.columns + static_cast<std::size_t>(c)];
            // Zero pixels are skipped, so the frame's existing dots show through them.
            if (x >= 0 && x < matrixColumns && pixel != 0)
                frame.set(x, y, pixelColour(pixel));
        }
    }
}

Rgb halfStrength(Rgb rgb)
{
    // Integer halving of each channel, e.g. {255, 100, 1} becomes {127, 50, 0}.
    return Rgb{static_cast<std::uint8_t>(rgb.r / 2), static_cast<std::uint8_t>(rgb.g / 2),
        static_cast<std::uint8_t>(rgb.b / 2)};
}

} // namespace

void drawCharacterCell(LedFrame& frame, const ShownCell& cell, int left, int top, Rgb rgb)
{
    const Glyph& glyph = cell.glyph != nullptr ? *cell.glyph : glyphFor(cell.ch);
    const CellPicture picture = cellPicture(glyph, cell.look, cell.compressed);
    // An explicit shadow colour wins over the default half-strength copy of the character's
    // colour.
    const Rgb shadow = cell.shadowColour ? *cell.shadowColour : halfStrength(rgb);
    for (int row = 0; row < glyphHeight; ++row) {
        const int y = top + row;
        if (y < 0 || y >= matrixRows)
            continue;
        const auto r = static_cast<std::size_t>(row);
        for (int column = 0; column < picture.width; ++column) {
            const int x = left + column;
            // The leftmost column is the highest of `width` bits: with width 5, column 0 tests 16
            // and column 4 tests 1.
            const unsigned bit = 1u << (picture.width - 1 - column);
            if (x < 0 || x >= matrixColumns)
                continue;
            // Lit dots take precedence over shade; dots that are neither are not written.
            if ((picture.lit[r] & bit) != 0)
                frame.set(x, y, rgb);
            else if ((picture.shade[r] & bit) != 0)
                frame.set(x, y, shadow);
        }
    }
}

void drawLine(LedFrame& frame, const ShownLine& line, int left, int top, long long globalMs, bool cycleColours)
{
    // On in even half-periods. It is taken from globalMs, so blinking keeps its phase from page to
    // page.
    const bool flashOn = (globalMs / flashHalfPeriodMs) % 2 == 0;
    // Only the cells on the face are visited, however long the line: the
    // first is found by its left edge, and drawing stops past the right edge.
    const auto first = std::partition_point(line.cells.begin(), line.cells.end(),
        [left](const ShownCell& cell) { return left + cell.left + cell.width <= 0; });
    // partition_point needs the cells ordered so that their right edges rise along the line.
    for (auto cell = first; cell != line.cells.end() && left + cell->left < matrixColumns; ++cell) {
        if (cell->flash && !flashOn)
            continue;
        const int cellLeft = left + cell->left;
        if (cell->picture != nullptr) {
            drawPicture(frame, *cell->picture, cellLeft, top);
            continue;
        }
        const Colour colour = cycleColours ? Colour{ColourEffect::rainbow1, {}} : cell->colour;
        // The index counts from the start of the whole line, not from the first visible cell, so a
        // scrolling line keeps the same index for each cell.
        const auto index = static_cast<int>(cell - line.cells.begin());
        drawCharacterCell(frame, *cell, cellLeft, top, colourAt(colour, index, globalMs));
    }
}

int heldLeft(const ShownLine& line) { return centredLeft(line.size.width); }

LedFrame heldFrame(const ShownLine& line, long long globalMs)
{
    LedFrame frame;
    drawLine(frame, line, heldLeft(line), 0, globalMs);
    return frame;
}

// Example with a 500 ms period: at globalMs 1200 the wait is 500 - 200 = 300. Each wait falls
// between 1 and the period, and the smallest one is kept.
long long heldNextChange(const ShownLine& line, long long globalMs, bool flashing)
{
    // -1 means no period has been considered yet.
    long long next = -1;
    const auto consider = [&](long long period) {
        const long long wait = period - globalMs % period;
        next = next < 0 ? wait : std::min(next, wait);
    };
    if (line.hasFlash || flashing)
        consider(flashHalfPeriodMs);
    if (line.hasEffect)
        consider(colourStepMs);
    return next;
}

} // namespace signemu
