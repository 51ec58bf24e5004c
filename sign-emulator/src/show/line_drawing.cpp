#include "show/line_drawing.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "show/colour_effects.h"
#include "show/font5x7.h"

namespace signemu {
namespace {

constexpr std::array<int, 3> compressedColumns{0, 2, 4};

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
    const int pictureTop = top + (rows < matrixRows ? (matrixRows - rows) / 2 : 0);
    for (int r = 0; r < rows; ++r) {
        const int y = pictureTop + r;
        if (y < 0 || y >= matrixRows)
            continue;
        for (int c = 0; c < static_cast<int>(picture.columns); ++c) {
            const int x = left + c;
            const std::uint8_t pixel
                = picture.pixels[static_cast<std::size_t>(r) * picture.columns + static_cast<std::size_t>(c)];
            if (x >= 0 && x < matrixColumns && pixel != 0)
                frame.set(x, y, pixelColour(pixel));
        }
    }
}

void drawCharacter(LedFrame& frame, const ShownCell& cell, int left, int top, Rgb rgb)
{
    const Glyph& glyph = glyphFor(cell.ch);
    const int columns = cell.compressed ? static_cast<int>(compressedColumns.size()) : glyphWidth;
    for (int column = 0; column < columns; ++column) {
        const int x = left + column;
        if (x < 0 || x >= matrixColumns)
            continue;
        const int glyphColumn = cell.compressed ? compressedColumns[static_cast<std::size_t>(column)] : column;
        for (int row = 0; row < glyphHeight; ++row) {
            const int y = top + row;
            if (y >= 0 && y < matrixRows && glyphLit(glyph, glyphColumn, row))
                frame.set(x, y, rgb);
        }
    }
}

} // namespace

void drawLine(LedFrame& frame, const ShownLine& line, int left, int top, long globalMs, bool cycleColours)
{
    const bool flashOn = (globalMs / flashHalfPeriodMs) % 2 == 0;
    // Only the cells on the face are visited, however long the line: the
    // first is found by its left edge, and drawing stops past the right edge.
    const auto first = std::partition_point(line.cells.begin(), line.cells.end(),
        [left](const ShownCell& cell) { return left + cell.left + cell.width <= 0; });
    for (auto cell = first; cell != line.cells.end() && left + cell->left < matrixColumns; ++cell) {
        if (cell->flash && !flashOn)
            continue;
        const int cellLeft = left + cell->left;
        if (cell->picture != nullptr) {
            drawPicture(frame, *cell->picture, cellLeft, top);
            continue;
        }
        const Colour colour = cycleColours ? Colour{ColourEffect::rainbow1, {}} : cell->colour;
        const auto index = static_cast<int>(cell - line.cells.begin());
        drawCharacter(frame, *cell, cellLeft, top, colourAt(colour, index, globalMs));
    }
}

int heldLeft(const ShownLine& line) { return centredLeft(line.size.width); }

LedFrame heldFrame(const ShownLine& line, long globalMs)
{
    LedFrame frame;
    drawLine(frame, line, heldLeft(line), 0, globalMs);
    return frame;
}

long heldNextChange(const ShownLine& line, long globalMs, bool flashing)
{
    long next = -1;
    const auto consider = [&](long period) {
        const long wait = period - globalMs % period;
        next = next < 0 ? wait : std::min(next, wait);
    };
    if (line.hasFlash || flashing)
        consider(flashHalfPeriodMs);
    if (line.hasEffect)
        consider(colourStepMs);
    return next;
}

} // namespace signemu
