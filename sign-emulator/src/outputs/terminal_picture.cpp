/*
 * Turns LED frames into terminal text, two LED rows to a line of upper half blocks, the upper LED
 * as foreground and the lower as background. Colours go out as SGR escapes, either 24-bit or the
 * nearest xterm palette entry, taken from the cube or the grey ramp, whichever lies closer. A
 * colour is written only when it changes along the line.
 */
#include "outputs/terminal_picture.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "outputs/led_image.h"

namespace signemu {
namespace {

// The levels of each primary in xterm's 6x6x6 cube.
constexpr std::array<int, 6> cubeLevels{0, 95, 135, 175, 215, 255};

// Index of the cube level closest to value; a tie keeps the lower level, since only a strictly
// smaller gap replaces it, so 115 gives index 1 (95), not 2 (135).
int nearestLevel(int value)
{
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(cubeLevels[static_cast<std::size_t>(i)] - value)
            < std::abs(cubeLevels[static_cast<std::size_t>(best)] - value))
            best = i;
    }
    return best;
}

int distance(Rgb a, int r, int g, int b)
{
    return (a.r - r) * (a.r - r) + (a.g - g) * (a.g - g) + (a.b - b) * (a.b - b);
}

void appendColour(std::string& out, bool foreground, Rgb colour, TerminalColours colours)
{
    out += foreground ? "\x1b[38;" : "\x1b[48;";
    if (colours == TerminalColours::direct) {
        out += "2;" + std::to_string(colour.r) + ';' + std::to_string(colour.g) + ';' + std::to_string(colour.b);
    } else {
        out += "5;" + std::to_string(nearestPaletteColour(colour));
    }
    out += 'm';
}

Rgb shown(Rgb led) { return led == Rgb{} ? unlitColour : led; }

} // namespace

TerminalColours terminalColoursFrom(const char* colorTerm)
{
    if (colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0))
        return TerminalColours::direct;
    return TerminalColours::palette256;
}

int nearestPaletteColour(Rgb colour)
{
    const int r = nearestLevel(colour.r);
    const int g = nearestLevel(colour.g);
    const int b = nearestLevel(colour.b);
    const int cube = 16 + 36 * r + 6 * g + b;
    const auto level = [](int i) { return cubeLevels[static_cast<std::size_t>(i)]; };
    const int cubeDistance = distance(colour, level(r), level(g), level(b));
    // The grey ramp: 24 steps from 8 to 238.
    const int average = (colour.r + colour.g + colour.b) / 3;
    // Rounds the average to the nearest step of 10 above 8, clamped to 0..23; mid grey
    // (128,128,128) gives step 12 and grey 128 at distance 0, so 244 beats cube entry 102, whose
    // level 135 is 7 off in each primary.
    const int step = std::min(23, std::max(0, (average - 8 + 5) / 10));
    const int grey = 8 + 10 * step;
    return distance(colour, grey, grey, grey) < cubeDistance ? 232 + step : cube;
}

std::string faceLine(const LedFrame& frame, int line, int firstColumn, int width, TerminalColours colours)
{
    std::string out;
    const int upperRow = 2 * line;
    const bool hasLower = upperRow + 1 < matrixRows;
    // Empty until the first cell, so the first cell always writes both colours; after that only
    // changes are written.
    std::optional<Rgb> foreground;
    std::optional<Rgb> background;
    for (int column = firstColumn; column < firstColumn + width && column < matrixColumns; ++column) {
        const Rgb upper = shown(frame.at(column, upperRow));
        if (foreground != upper) {
            appendColour(out, true, upper, colours);
            foreground = upper;
        }
        // With an odd matrixRows the last line has no lower LED, and the cell's background is left
        // as the terminal has it.
        if (hasLower) {
            const Rgb lower = shown(frame.at(column, upperRow + 1));
            if (background != lower) {
                appendColour(out, false, lower, colours);
                background = lower;
            }
        }
        out += "\u2580"; // upper half block
    }
    return out + "\x1b[0m";
}

} // namespace signemu
