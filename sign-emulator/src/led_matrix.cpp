#include "led_matrix.h"

#include "font5x7.h"

namespace signemu {
namespace {

constexpr int cellWidth = glyphWidth + 1; // one dark column between characters

int textWidth(const Page& page)
{
    const int count = static_cast<int>(page.chars.size());
    return count == 0 ? 0 : count * cellWidth - 1;
}

void drawText(LedFrame& frame, const Page& page, int left, long elapsedMs)
{
    for (std::size_t i = 0; i < page.chars.size(); ++i) {
        const int cellLeft = left + static_cast<int>(i) * cellWidth;
        if (cellLeft >= matrixColumns || cellLeft + glyphWidth <= 0)
            continue;
        const Glyph& glyph = glyphFor(page.chars[i].ch);
        const Rgb colour = colourAt(page.chars[i].colour, static_cast<int>(i), elapsedMs);
        for (int column = 0; column < glyphWidth; ++column) {
            const int x = cellLeft + column;
            if (x < 0 || x >= matrixColumns)
                continue;
            for (int row = 0; row < glyphHeight; ++row) {
                if (glyphLit(glyph, column, row))
                    frame.set(x, row, colour);
            }
        }
    }
}

// Text that fits is centred, as the sign centres a held line; longer text starts at the left edge.
int heldLeft(const Page& page)
{
    const int width = textWidth(page);
    return width <= matrixColumns ? (matrixColumns - width) / 2 : 0;
}

} // namespace

LedFrame renderPage(const Page& page, long elapsedMs, Animation animation)
{
    LedFrame frame;
    if (elapsedMs < 0)
        elapsedMs = 0;
    const bool moving = animation != Animation::firstFrameHeld;
    if (moving && page.mode == "a") {
        // Enters at the right edge, leaves at the left, then starts again.
        const long cycle = textWidth(page) + matrixColumns;
        const long offset = (elapsedMs / rotateStepMs) % (cycle > 0 ? cycle : 1);
        drawText(frame, page, matrixColumns - static_cast<int>(offset), elapsedMs);
    } else if (moving && page.mode == "c") {
        if ((elapsedMs / flashHalfPeriodMs) % 2 == 0)
            drawText(frame, page, heldLeft(page), elapsedMs);
    } else {
        drawText(frame, page, heldLeft(page), elapsedMs);
    }
    return frame;
}

namespace {

// The next multiple of `period` after `elapsedMs`.
long nextStep(long elapsedMs, long period) { return (elapsedMs / period + 1) * period; }

long earliest(long a, long b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return a < b ? a : b;
}

} // namespace

long nextChangeMs(const Page& page, long elapsedMs)
{
    if (elapsedMs < 0)
        elapsedMs = 0;
    long next = -1;
    if (page.mode == "a" && !page.chars.empty())
        next = nextStep(elapsedMs, rotateStepMs);
    else if (page.mode == "c" && !page.chars.empty())
        next = nextStep(elapsedMs, flashHalfPeriodMs);
    for (const auto& c : page.chars) {
        if (colourVariesOverTime(c.colour)) {
            next = earliest(next, nextStep(elapsedMs, colourStepMs));
            break;
        }
    }
    return next;
}

const Page* pageOnShow(const SignMemory& memory)
{
    for (const auto& [label, file] : memory.files) {
        if (file.type != FileType::text)
            continue;
        for (const auto& page : file.pages) {
            if (!page.chars.empty())
                return &page;
        }
    }
    return nullptr;
}

} // namespace signemu
