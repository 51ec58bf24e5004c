/*
 * Turns a text screen into RGB pixels through the program's own renderer, then reads those pixels
 * back as characters by matching each 8×16 cell against every code page 437 glyph. Only grey
 * pixels count as lit, so reading works for grey-on-black text, which onlyGreyAndBlack checks a
 * picture keeps to.
 */
#include "screen_picture.h"

#include <map>

#include "console/cp437_font.h"
#include "console/text_screen_renderer.h"

namespace window_test {

namespace {
constexpr console::Rgb grey{0xAA, 0xAA, 0xAA};
constexpr console::Rgb black{0x00, 0x00, 0x00};
} // namespace

std::vector<console::Rgb> pictureOf(const console::TextScreen& screen)
{
    console::PixelPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const console::Rgb& colour = console::cgaPalette[i];
        // Packs each palette colour as 0xRRGGBB, the layout the loop below unpacks; grey becomes
        // 0xAAAAAA.
        palette[i] = static_cast<std::uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue);
    }
    std::vector<std::uint32_t> pixels(console::screenPixelWidth * console::screenPixelHeight);
    console::renderTextScreen(screen, palette, pixels.data(), console::screenPixelWidth);
    std::vector<console::Rgb> picture;
    picture.reserve(pixels.size());
    for (std::uint32_t pixel : pixels) {
        picture.push_back({static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(pixel)});
    }
    return picture;
}

std::vector<std::string> cellsOf(const std::vector<console::Rgb>& picture)
{
    std::map<console::Glyph, char> codeOfGlyph;
    for (int code = 0; code < 256; ++code) {
        codeOfGlyph.emplace(console::cp437Glyph(static_cast<std::uint8_t>(code)), static_cast<char>(code));
    }
    // emplace keeps the first code for a repeated bitmap, so an empty cell would read as code 0;
    // this makes it read as a space.
    codeOfGlyph[console::Glyph{}] = ' ';
    std::vector<std::string> rows;
    for (int row = 0; row < console::screenRows; ++row) {
        std::string codes;
        for (int column = 0; column < console::screenColumns; ++column) {
            console::Glyph glyph{};
            for (int y = 0; y < console::glyphHeight; ++y) {
                for (int x = 0; x < console::glyphWidth; ++x) {
                    const std::size_t at
                        = static_cast<std::size_t>((row * 16 + y) * console::screenPixelWidth + column * 8 + x);
                    if (picture[at] == grey) {
                        glyph[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
                    }
                }
            }
            const auto found = codeOfGlyph.find(glyph);
            // A cell matching no glyph reads as '?'.
            codes.push_back(found == codeOfGlyph.end() ? '?' : found->second);
        }
        rows.push_back(codes);
    }
    return rows;
}

bool onlyGreyAndBlack(const std::vector<console::Rgb>& picture)
{
    for (const console::Rgb& pixel : picture) {
        if (!(pixel == grey) && !(pixel == black)) {
            return false;
        }
    }
    return true;
}

} // namespace window_test
