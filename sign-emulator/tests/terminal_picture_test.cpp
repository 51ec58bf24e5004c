// The terminal face's picture: the palette it falls back to and the cells it writes.

#include <gtest/gtest.h>

#include <string>

#include "outputs/led_image.h"
#include "outputs/terminal_picture.h"

namespace signemu {
namespace {

TEST(TerminalPicture, ColourDepthFromTheEnvironment)
{
    EXPECT_EQ(terminalColoursFrom("truecolor"), TerminalColours::direct);
    EXPECT_EQ(terminalColoursFrom("24bit"), TerminalColours::direct);
    EXPECT_EQ(terminalColoursFrom(nullptr), TerminalColours::palette256);
    EXPECT_EQ(terminalColoursFrom(""), TerminalColours::palette256);
    EXPECT_EQ(terminalColoursFrom("yes"), TerminalColours::palette256);
}

TEST(TerminalPicture, NearestPaletteColour)
{
    struct Case {
        Rgb colour;
        int entry;
    };
    const Case cases[] = {
        {{255, 0, 0}, 196}, // the cube's corners
        {{0, 255, 0}, 46},
        {{0, 0, 0}, 16},
        {{255, 255, 255}, 231},
        {{0x40, 0xFF, 0x00}, 82}, // 64 is nearer 95 than 0
        {{48, 40, 40}, 235},      // the unlit LED: a dark grey from the ramp
        {{128, 128, 128}, 244},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestPaletteColour(c.colour), c.entry)
            << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
}

TEST(TerminalPicture, HalfBlocksWithColoursOnlyWhereTheyChange)
{
    LedFrame frame;
    frame.set(0, 0, Rgb{255, 0, 0});
    frame.set(1, 0, Rgb{255, 0, 0});
    frame.set(0, 6, Rgb{0, 0, 255});
    const std::string top = faceLine(frame, 0, 0, 3, TerminalColours::direct);
    EXPECT_EQ(top,
        "\x1b[38;2;255;0;0m\x1b[48;2;48;40;40m\u2580\u2580"
        "\x1b[38;2;48;40;40m\u2580\x1b[0m");
    // The seventh row alone: the lower half of the last line keeps the terminal's background.
    const std::string bottom = faceLine(frame, 3, 0, 2, TerminalColours::palette256);
    EXPECT_EQ(bottom, "\x1b[38;5;21m\u2580\x1b[38;5;235m\u2580\x1b[0m");
    EXPECT_EQ(faceLine(frame, 1, 78, 10, TerminalColours::direct).size(),
        faceLine(frame, 1, 78, 2, TerminalColours::direct).size())
        << "never past the face's last column";
}

} // namespace
} // namespace signemu
