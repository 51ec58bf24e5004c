// The built-in font: the glyphs must be code page 437's, not some other
// character set's, and each must fit its cell.

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <set>

#include "console/cp437_font.h"

using console::cp437Glyph;
using console::Glyph;

namespace {

// Each byte of a glyph is one row of eight pixels, so summing the set bits of every row gives the
// lit pixels of the whole cell; a full 8×16 cell gives 128.
int litPixels(const Glyph& glyph)
{
    int count = 0;
    for (std::uint8_t bits : glyph) {
        count += std::popcount(bits);
    }
    return count;
}

// Symmetric about the middle of the cell, or of its first seven columns
// (the eighth is the gap between letters in many faces).
bool isMirroredLeftRight(const Glyph& glyph)
{
    // Tries the full width first, then seven columns, where column x is compared with column 6−x
    // and the last column (bit 0x01) is ignored. Example: row 0x7C lights columns 1 to 5; at width
    // 8, column 1 does not match column 6, but at width 7 each column matches its mirror.
    for (int width : {8, 7}) {
        bool mirrored = true;
        for (std::uint8_t bits : glyph) {
            for (int x = 0; x < width; ++x) {
                const bool left = bits & (0x80 >> x);
                const bool right = bits & (0x80 >> (width - 1 - x));
                // One mismatch in any row spoils this width, so every row must mirror for the
                // width to pass.
                mirrored = mirrored && left == right;
            }
        }
        if (mirrored) {
            return true;
        }
    }
    return false;
}

// holds is the test run on the glyph of code, and name is what the case is called in the test's
// name.
struct GlyphCase {
    const char* name;
    std::uint8_t code;
    std::function<bool(const Glyph&)> holds;
};

// Makes gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const GlyphCase& glyphCase, std::ostream* out) { *out << glyphCase.name; }

class Cp437Glyphs : public testing::TestWithParam<GlyphCase> {};

// Each case checks a shape property rather than exact bits, so any faithful code page 437 face
// passes.
TEST_P(Cp437Glyphs, HaveTheirCodePage437Shape) { EXPECT_TRUE(GetParam().holds(cp437Glyph(GetParam().code))); }

INSTANTIATE_TEST_SUITE_P(Shapes, Cp437Glyphs,
    testing::Values(GlyphCase{"NulIsAnEmptyCell", 0x00, [](const Glyph& g) { return litPixels(g) == 0; }},
        GlyphCase{"SpaceIsEmpty", 0x20, [](const Glyph& g) { return litPixels(g) == 0; }},
        GlyphCase{"SmilingFaceIsDrawnAndSymmetric", 0x01,
            [](const Glyph& g) { return litPixels(g) > 20 && isMirroredLeftRight(g); }},
        GlyphCase{"FilledSmilingFaceHasMorePixelsThanTheOpenOne", 0x02,
            [](const Glyph& g) { return litPixels(g) > litPixels(cp437Glyph(0x01)) + 10; }},
        GlyphCase{"DiamondIsSymmetricAndWidestInTheMiddle", 0x04,
            [](const Glyph& g) {
                // The strict comparison keeps the first row among equally wide ones, and row 2 may
                // hold at most two pixels, the diamond's narrow tip.
                int widestRow = 0;
                for (int y = 0; y < 16; ++y) {
                    if (std::popcount(g[y]) > std::popcount(g[widestRow])) {
                        widestRow = y;
                    }
                }
                return isMirroredLeftRight(g) && widestRow >= 5 && widestRow <= 9 && std::popcount(g[2]) <= 2;
            }},
        GlyphCase{"LeftArrowPointsLeft", 0x1B,
            [](const Glyph& g) {
                // The head reaches further left than any other part; the shaft
                // runs to the right edge area.
                int shaftRow = 0;
                // The widest row stands for the shaft; it must hold at least six pixels and reach
                // one of the two leftmost columns (mask 0xC0), and the glyph must not be mirrored,
                // which an arrow pointing one way is not.
                for (int y = 0; y < 16; ++y) {
                    if (std::popcount(g[y]) > std::popcount(g[shaftRow])) {
                        shaftRow = y;
                    }
                }
                return std::popcount(g[shaftRow]) >= 6 && (g[shaftRow] & 0xC0) != 0 && !isMirroredLeftRight(g);
            }},
        GlyphCase{"FullBlockFillsTheCell", 0xDB, [](const Glyph& g) { return litPixels(g) == 8 * 16; }},
        GlyphCase{"LowerHalfBlockFillsTheLowerHalf", 0xDC,
            [](const Glyph& g) {
                for (int y = 0; y < 16; ++y) {
                    // Rows 0 to 7 must be empty and rows 8 to 15 full, the lower half of a 16-row
                    // cell.
                    if (g[y] != (y >= 8 ? 0xFF : 0x00))
                        return false;
                }
                return true;
            }},
        GlyphCase{"HorizontalBoxLineRunsEdgeToEdge", 0xC4,
            [](const Glyph& g) { return std::count(g.begin(), g.end(), 0xFF) == 1 && litPixels(g) == 8; }},
        GlyphCase{"VerticalBoxLineRunsTopToBottom", 0xB3,
            [](const Glyph& g) {
                // Every row equals the first and is not empty, so one column pattern runs unbroken
                // from top to bottom.
                return std::all_of(g.begin(), g.end(), [&](std::uint8_t row) { return row == g[0] && row != 0; });
            }},
        GlyphCase{"DoubleCornerJoinsRightAndDown", 0xC9,
            [](const Glyph& g) { return (g[15] & 0x3C) != 0 && (g[0] == 0) && (g[7] & 0x01 || g[8] & 0x01); }},
        GlyphCase{"NoBreakSpaceIsEmpty", 0xFF, [](const Glyph& g) { return litPixels(g) == 0; }}));

TEST(Cp437Font, EveryPrintableCodeHasItsOwnGlyph)
{
    // Blanks aside, two codes sharing one bitmap would mean a wrong table.
    const std::set<int> blanks{0x00, 0x20, 0xFF};
    // insert reports false when an equal bitmap was already seen, which flags the later code as a
    // repeat.
    std::set<Glyph> seen;
    for (int code = 0; code < 256; ++code) {
        if (blanks.count(code) != 0) {
            continue;
        }
        const Glyph& glyph = cp437Glyph(static_cast<std::uint8_t>(code));
        EXPECT_GT(litPixels(glyph), 0) << "code " << code;
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats an earlier glyph";
    }
}

TEST(Cp437Font, AccentedLettersAreTheirBaseLetterWithAMark)
{
    // 0x8E is A with diaeresis and 0x80 C with cedilla in code page 437 (in
    // Latin-1 those codes are unprintable).
    const struct {
        std::uint8_t accented;
        char base;
    } cases[] = {{0x8E, 'A'}, {0x99, 'O'}, {0x9A, 'U'}, {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0xA4, 'n'}};
    for (const auto& pair : cases) {
        const Glyph& accented = cp437Glyph(pair.accented);
        const Glyph& base = cp437Glyph(static_cast<std::uint8_t>(pair.base));
        int sharedRows = 0;
        for (int y = 0; y < 16; ++y) {
            // Blank rows are not counted, so two letters cannot agree merely by sharing empty
            // space.
            sharedRows += (accented[y] == base[y] && base[y] != 0) ? 1 : 0;
        }
        EXPECT_GE(sharedRows, 3) << "code " << int(pair.accented) << " vs '" << pair.base << "'";
        // The mark may replace a few pixels of the base letter, so up to three fewer pixels are
        // allowed.
        EXPECT_GT(litPixels(accented), litPixels(base) - 4) << "code " << int(pair.accented);
    }
}

} // namespace
