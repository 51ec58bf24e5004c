// Colour codes in text and in small dots pictures (the same numbering: 1
// red, 2 green, 3 amber, 4 dim red, 5 dim green, 6 brown, 7 orange, 8
// yellow), and where a picture stands on the face's seven rows: centred,
// an even height with its odd row below it as a line's odd column goes to
// the right, a taller one showing its top seven rows.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "decoded_sign.h"
#include "show/sign_show.h"

namespace signemu {
namespace {

using testing::DecodedSign;
using testing::esc;
using testing::fixedHostNow;
using testing::frame;

// The pixel and colour codes 1..8 by the names the protocol gives them; 0 is off.
const std::array<Rgb, 9> byCode{Rgb{}, palette::red, palette::green, palette::amber, palette::dimRed, palette::dimGreen,
    palette::brown, palette::orange, palette::yellow};

LedFrame heldFace(const SignMemory& memory) { return showAt(memory, 10, fixedHostNow).frame; }

TEST(ColourCodes, EachCodeItsColourOrEffect)
{
    struct Case {
        char code;
        Colour colour;
    };
    const std::vector<Case> cases{
        {'1', Colour::fixed(palette::red)},
        {'2', Colour::fixed(palette::green)},
        {'3', Colour::fixed(palette::amber)},
        {'4', Colour::fixed(palette::dimRed)},
        {'5', Colour::fixed(palette::dimGreen)},
        {'6', Colour::fixed(palette::brown)},
        {'7', Colour::fixed(palette::orange)},
        {'8', Colour::fixed(palette::yellow)},
        {'9', Colour{ColourEffect::rainbow1, {}}},
        {'A', Colour{ColourEffect::rainbow2, {}}},
        {'B', Colour{ColourEffect::colourMix, {}}},
        {'C', Colour{ColourEffect::autocolour, {}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.code);
        DecodedSign sign;
        // First in red, so autocolour (C) is seen to be set, not left as it was.
        sign.send(frame("AA" + esc + " b\x1c" + "1R\x1c" + std::string(1, each.code) + "X"));
        const auto& chars = sign.memory.files.at('A').pages.at(0).chars;
        ASSERT_EQ(chars.size(), 2u) << sign.log;
        EXPECT_EQ(chars[1].colour, each.colour);
        EXPECT_TRUE(chars[1].colourGiven());
        EXPECT_FALSE(sign.logHas("not understood")) << sign.log;
    }
    for (const char code : {'0', ':', 'D', 'c'}) {
        SCOPED_TRACE(code);
        DecodedSign sign;
        sign.send(frame("AA" + esc + " b\x1c" + "1R\x1c" + std::string(1, code) + "X"));
        const auto& chars = sign.memory.files.at('A').pages.at(0).chars;
        ASSERT_EQ(chars.size(), 2u) << sign.log;
        EXPECT_EQ(chars[1].colour, Colour::fixed(palette::red)) << "an unknown code changes nothing";
        EXPECT_TRUE(sign.logHas("colour code " + std::string(1, code) + " not understood")) << sign.log;
    }
}

// One row of the eight pixel codes, drawn where the text calls it: the
// row of 8 columns stands centred, from column (80 - 8) / 2 = 36, on row 3.
TEST(PictureColours, EachPixelCodeItsColour)
{
    DecodedSign sign;
    sign.send(frame("E$AAU0100FFFFDDU1F084000"));
    sign.send(frame("ID0108"
                    "12345678\r"));
    sign.send(frame("AA" + esc + " b\x14" + "D"));
    const LedFrame face = heldFace(sign.memory);
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(face.at(36 + column, 3), byCode[static_cast<std::size_t>(column + 1)]);
        EXPECT_EQ(face.at(36 + column, 2), Rgb{});
        EXPECT_EQ(face.at(36 + column, 4), Rgb{});
    }
}

// A picture one column wide alone in the line stands on column 39 ((80 - 1) / 2).
// Its rows, each in its own colour (row r in code r + 1), land from `top` on.
TEST(PictureRows, ShortPicturesCentredTallOnesShowTheirTop)
{
    struct Case {
        int rows;
        int top; // LED row of the picture's first row; worked by hand
    };
    const std::vector<Case> cases{
        {1, 3}, // 3 rows above, 3 below
        {2, 2}, // 2 above, 3 below
        {3, 2},
        {4, 1}, // 1 above, 2 below
        {5, 1},
        {6, 0}, // 0 above, 1 below
        {7, 0},
        {8, 0}, // rows 0..6 of 8
        {9, 0},
        {31, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.rows);
        DecodedSign sign;
        sign.send(frame("E$AAU0100FFFFDDU1F084000"));
        std::string picture;
        for (int row = 0; row < each.rows; ++row)
            picture += std::string(1, static_cast<char>('1' + row % 8)) + "\r";
        char size[8];
        std::snprintf(size, sizeof size, "%02X01", each.rows);
        sign.send(frame("ID" + std::string(size) + picture));
        sign.send(frame("AA" + esc + " b\x14" + "D"));
        const LedFrame face = heldFace(sign.memory);
        for (int led = 0; led < matrixRows; ++led) {
            const int row = led - each.top;
            const Rgb wanted = row >= 0 && row < each.rows ? byCode[static_cast<std::size_t>(row % 8 + 1)] : Rgb{};
            EXPECT_EQ(face.at(39, led), wanted) << "LED row " << led;
            EXPECT_EQ(face.at(38, led), Rgb{}) << "LED row " << led;
            EXPECT_EQ(face.at(40, led), Rgb{}) << "LED row " << led;
        }
    }
}

// Two one-column pictures side by side: each takes its column and a gap, as
// a character does, so the line is 3 columns wide, from column 38.
TEST(PictureRows, APictureTakesAGapColumnAfterIt)
{
    DecodedSign sign;
    sign.send(frame("E$AAU0100FFFFDDU1F084000"));
    sign.send(frame("ID0701"
                    "1\r1\r1\r1\r1\r1\r1\r"));
    sign.send(frame("AA" + esc + " b\x14" + "D\x14" + "D"));
    const LedFrame face = heldFace(sign.memory);
    for (int led = 0; led < matrixRows; ++led) {
        SCOPED_TRACE(led);
        EXPECT_EQ(face.at(37, led), Rgb{});
        EXPECT_EQ(face.at(38, led), palette::red);
        EXPECT_EQ(face.at(39, led), Rgb{});
        EXPECT_EQ(face.at(40, led), palette::red);
        EXPECT_EQ(face.at(41, led), Rgb{});
    }
}

} // namespace
} // namespace signemu
