#include "led_matrix.hpp"

#include "font5x7.hpp"

namespace signemu {
namespace {

constexpr int kCellWidth = kGlyphWidth + 1; // one dark column between characters

int text_width(const Page& page)
{
    const int count = static_cast<int>(page.chars.size());
    return count == 0 ? 0 : count * kCellWidth - 1;
}

void draw_text(LedFrame& frame, const Page& page, int left, long elapsed_ms)
{
    for (std::size_t i = 0; i < page.chars.size(); ++i) {
        const int cell_left = left + static_cast<int>(i) * kCellWidth;
        if (cell_left >= kMatrixColumns || cell_left + kGlyphWidth <= 0)
            continue;
        const Glyph& glyph = glyph_for(page.chars[i].ch);
        const Rgb colour = colour_at(page.chars[i].colour, static_cast<int>(i), elapsed_ms);
        for (int column = 0; column < kGlyphWidth; ++column) {
            const int x = cell_left + column;
            if (x < 0 || x >= kMatrixColumns)
                continue;
            for (int row = 0; row < kGlyphHeight; ++row) {
                if (glyph_lit(glyph, column, row))
                    frame.set(x, row, colour);
            }
        }
    }
}

// Text that fits is centred, as the sign centres a held line; longer text starts at the left edge.
int held_left(const Page& page)
{
    const int width = text_width(page);
    return width <= kMatrixColumns ? (kMatrixColumns - width) / 2 : 0;
}

} // namespace

LedFrame render_page(const Page& page, long elapsed_ms, Animation animation)
{
    LedFrame frame;
    if (elapsed_ms < 0)
        elapsed_ms = 0;
    if (animation == Animation::FirstFrameHeld) {
        draw_text(frame, page, held_left(page), elapsed_ms);
    } else if (page.mode == "a") {
        // Enters at the right edge, leaves at the left, then starts again.
        const long cycle = text_width(page) + kMatrixColumns;
        const long offset = (elapsed_ms / kRotateStepMs) % (cycle > 0 ? cycle : 1);
        draw_text(frame, page, kMatrixColumns - static_cast<int>(offset), elapsed_ms);
    } else if (page.mode == "c") {
        if ((elapsed_ms / kFlashHalfPeriodMs) % 2 == 0)
            draw_text(frame, page, held_left(page), elapsed_ms);
    } else {
        draw_text(frame, page, held_left(page), elapsed_ms);
    }
    return frame;
}

const Page* page_on_show(const SignMemory& memory)
{
    for (const auto& [label, file] : memory.files) {
        if (file.type != FileType::Text)
            continue;
        for (const auto& page : file.pages) {
            if (!page.chars.empty())
                return &page;
        }
    }
    return nullptr;
}

} // namespace signemu
