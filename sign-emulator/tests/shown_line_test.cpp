// Lines as the show draws them. A page sized without its cells (each string
// call taken whole) has the size of the page expanded, in memories made of
// seeded random frames and in lines that reach their most cells at every
// kind of point; and a line drawn by the cells on the face draws what
// drawing every cell of it draws.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame_pieces.h"
#include "generated_memory.h"
#include "show/colour_effects.h"
#include "show/frame_blend.h"
#include "show/line_drawing.h"
#include "show/shown_line.h"
#include "show/string_sizes.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using testing::repeatedText;

constexpr std::time_t hostNow = 1700000000;

// One command in a transmission of its own.
std::string frame(const std::string& command) { return testing::head + testing::stx + command + testing::eot; }

void expectSameSize(const LineSize& measured, const LineSize& expanded)
{
    EXPECT_EQ(measured.width, expanded.width);
    EXPECT_EQ(measured.cells, expanded.cells);
    EXPECT_EQ(measured.slideColumns, expanded.slideColumns);
    EXPECT_EQ(measured.hasTime, expanded.hasTime);
}

// Every cell drawn on its own at the face's left edge, in the colour it has
// at its place in the line, then moved to where it stands: no cell is passed over.
LedFrame everyCellDrawn(const ShownLine& line, int left, long globalMs, bool cycleColours)
{
    LedFrame frame;
    for (std::size_t i = 0; i < line.cells.size(); ++i) {
        // Drawn alone at the left edge, a cell lies within the face's
        // columns; moved a face's width or more either way, none of it is
        // left on the face, and overlaying nothing changes nothing. (Most
        // cells of a long line are so: drawing them was most of the time.)
        const int moved = left + line.cells[i].left;
        if (moved >= matrixColumns || moved <= -matrixColumns)
            continue;
        ShownLine one;
        one.cells.push_back(line.cells[i]);
        one.cells.back().left = 0;
        const Colour colour = cycleColours ? Colour{ColourEffect::rainbow1, {}} : line.cells[i].colour;
        one.cells.back().colour = Colour::fixed(colourAt(colour, static_cast<int>(i), globalMs));
        LedFrame alone;
        drawLine(alone, one, 0, 0, globalMs);
        frame = overlay(frame, shifted(alone, moved, 0));
    }
    return frame;
}

class GeneratedLines : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GeneratedLines, PagesSizedWithoutTheirCellsHaveTheirExpandedSize)
{
    testing::MemoryGenerator generator(GetParam());
    const SignMemory memory = generator.make(hostNow);
    const CalendarTime now = clockAt(memory.clock, hostNow);
    StringSizes strings(memory, memory.clock, now);
    for (const auto& [label, file] : memory.files) {
        for (const auto& page : file.pages) {
            for (const bool compressed : {false, true}) {
                const LineSize measured = measurePage(page, &memory, memory.clock, now, compressed, strings);
                expectSameSize(measured, expandPage(page, &memory, memory.clock, now, compressed).size);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedLines, ::testing::Range(0u, 60u));

// Lines at their most cells: string calls whose string runs past the limit
// at every point of it, strings of several-cell inserts that cross it in the
// middle of one, and a limit reached exactly.
struct LongCase {
    std::string name;
    std::string string1; // called by the page
    std::string page;    // after the mode
};

std::ostream& operator<<(std::ostream& out, const LongCase& c) { return out << c.name; }

const std::vector<LongCase> longCases = {
    {"calls_past_the_limit", std::string(7000, 'W'),
        repeatedText("\x10"
                     "1",
            10)},
    {"letters_then_calls", std::string(7001, 'W'),
        "AB"
            + repeatedText("\x10"
                           "1",
                10)},
    {"dates_crossing_the_limit",
        repeatedText("\x0b"
                     "8",
            900),
        "X"
            + repeatedText("\x10"
                           "1",
                10)},
    {"times_and_pictures", repeatedText("\x13\x14P\x14Q", 700),
        "YZ"
            + repeatedText("\x10"
                           "1",
                20)},
    {"limit_reached_exactly", std::string(8192, 'W'),
        repeatedText("\x10"
                     "1",
            9)},
    {"call_starting_near_the_edge", std::string(300, 'W'),
        std::string(12, 'A')
            + "\x10"
              "1"},
};

class LongLines : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongLines, SizedAsExpandedAndDrawnAsEveryCell)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.setHostClock([] { return hostNow; });
    decoder.feed(frame("E$AAU1000FFFF1BU3000FFFFPDU0703FFFF"));
    decoder.feed(frame("IP0703111\r222\r333\r"));
    decoder.feed(frame("G1" + GetParam().string1));
    decoder.feed(frame("AA\x1b n5" + GetParam().page));
    const Page& page = memory.find('A', FileType::text)->pages.front();
    const CalendarTime now = clockAt(memory.clock, hostNow);
    for (const bool compressed : {false, true}) {
        StringSizes strings(memory, memory.clock, now);
        const LineSize measured = measurePage(page, &memory, memory.clock, now, compressed, strings);
        const ShownLine line = expandPage(page, &memory, memory.clock, now, compressed);
        expectSameSize(measured, line.size);
        for (const int left : {0, -1, -1000, 40 - line.size.width, 75 - line.size.width}) {
            LedFrame drawn;
            drawLine(drawn, line, left, 0, 700);
            EXPECT_EQ(drawn, everyCellDrawn(line, left, 700, false)) << "at " << left;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LongLines, ::testing::ValuesIn(longCases), [](const auto& info) { return info.param.name; });

TEST(DrawLine, DrawsWhatDrawingEveryCellDraws)
{
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        testing::MemoryGenerator generator(seed);
        const SignMemory memory = generator.make(hostNow);
        for (const auto& [label, file] : memory.files) {
            for (const auto& page : file.pages) {
                const ShownLine line = expandPage(page, &memory, memory.clock, clockAt(memory.clock, hostNow));
                std::mt19937 random(seed);
                for (int i = 0; i < 12; ++i) {
                    const int left = static_cast<int>(random() % static_cast<unsigned>(line.size.width + 100))
                        - line.size.width - 10;
                    const long ms = static_cast<long>(random() % 5000);
                    const bool cycle = i % 3 == 0;
                    LedFrame drawn;
                    drawLine(drawn, line, left, 0, ms, cycle);
                    ASSERT_EQ(drawn, everyCellDrawn(line, left, ms, cycle)) << "seed " << seed << " left " << left;
                }
            }
        }
    }
}

} // namespace
} // namespace signemu
