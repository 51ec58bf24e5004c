// Each display mode drawn at fixed times, compared LED by LED with the
// picture the mode should give: the old message (OLD, held) and the new one
// (NEW) placed as the mode places them at that step.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "show/line_drawing.h"
#include "show/shown_line.h"
#include "show/sign_show.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using namespace std::string_literals;

constexpr std::time_t hostNow = 1700000000;
using LedMap = std::vector<std::string>; // 7 rows of 80 characters, '#' lit

LedMap mapOf(const LedFrame& frame)
{
    LedMap map(matrixRows, std::string(matrixColumns, '.'));
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x)
            map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = frame.at(x, y) == Rgb{} ? '.' : '#';
    }
    return map;
}

std::string shown(const LedMap& map)
{
    std::string text;
    for (const auto& row : map)
        text += row + "\n";
    return text;
}

// Memory holding "OLD" in hold mode, then "NEW" in `mode`, as one file of two messages.
SignMemory twoMessages(const std::string& mode)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.feed("\0\0\0\0\0\x01Z00\x02"
                 "AA\x1b bOLD\x1b "s
        + mode + "NEW\x04");
    return memory;
}

LedMap heldMap(const char* text)
{
    Page page;
    for (const char* c = text; *c != 0; ++c)
        page.chars.push_back(TextChar{*c, Colour{}});
    return mapOf(heldFrame(expandPage(page, nullptr, SignClock{}, CalendarTime{}), 0));
}

using Expect = std::function<char(const LedMap& before, const LedMap& after, int x, int y)>;

char at(const LedMap& map, int x, int y)
{
    if (x < 0 || x >= matrixColumns || y < 0 || y >= matrixRows)
        return '.';
    return map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

struct ModeCase {
    std::string name;
    std::string mode;
    int step;    // the transition step to look at (1 = first)
    long stepMs; // the mode's step length at the default speed
    Expect expect;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.name; }

const std::vector<ModeCase> modeCases = {
    {"roll_up", "e", 3, 70, [](auto& o, auto& n, int x, int y) { return y < 4 ? at(o, x, y + 3) : at(n, x, y - 4); }},
    {"roll_down", "f", 3, 70,
        [](auto& o, auto& n, int x, int y) { return y >= 3 ? at(o, x, y - 3) : at(n, x, y + 4); }},
    {"roll_left", "g", 30, 12,
        [](auto& o, auto& n, int x, int y) { return x < 50 ? at(o, x + 30, y) : at(n, x - 50, y); }},
    {"roll_right", "h", 30, 12,
        [](auto& o, auto& n, int x, int y) { return x >= 30 ? at(o, x - 30, y) : at(n, x + 50, y); }},
    {"wipe_up", "i", 3, 70, [](auto& o, auto& n, int x, int y) { return y >= 4 ? at(n, x, y) : at(o, x, y); }},
    {"wipe_down", "j", 3, 70, [](auto& o, auto& n, int x, int y) { return y < 3 ? at(n, x, y) : at(o, x, y); }},
    {"wipe_left", "k", 30, 12, [](auto& o, auto& n, int x, int y) { return x >= 50 ? at(n, x, y) : at(o, x, y); }},
    {"wipe_right", "l", 30, 12, [](auto& o, auto& n, int x, int y) { return x < 30 ? at(n, x, y) : at(o, x, y); }},
    {"scroll", "m", 3, 70, [](auto& o, auto& n, int x, int y) { return y < 4 ? at(o, x, y + 3) : at(n, x, y - 4); }},
    {"roll_in", "p", 10, 20,
        [](auto& o, auto& n, int x, int y) {
            if (x < 40)
                return x < 10 ? at(n, x + 30, y) : at(o, x - 10, y);
            return x >= 70 ? at(n, x - 30, y) : at(o, x + 10, y);
        }},
    {"roll_out", "q", 10, 20,
        [](auto& o, auto& n, int x, int y) {
            if (x >= 30 && x < 50)
                return at(n, x, y);
            return x < 40 ? at(o, x + 10, y) : at(o, x - 10, y);
        }},
    {"wipe_in", "r", 10, 20,
        [](auto& o, auto& n, int x, int y) { return x < 10 || x >= 70 ? at(n, x, y) : at(o, x, y); }},
    {"wipe_out", "s", 10, 20,
        [](auto& o, auto& n, int x, int y) { return x >= 30 && x < 50 ? at(n, x, y) : at(o, x, y); }},
    {"interlock", "n3", 30, 12,
        [](auto&, auto& n, int x, int y) { return y % 2 == 0 ? at(n, x + 50, y) : at(n, x - 50, y); }},
    {"unknown_special_is_interlock", "nQ", 30, 12,
        [](auto&, auto& n, int x, int y) { return y % 2 == 0 ? at(n, x + 50, y) : at(n, x - 50, y); }},
    {"wipe_end_shows_the_new_message", "k", 80, 12, [](auto&, auto& n, int x, int y) { return at(n, x, y); }},
    {"clock_end", "v", 36, 30, [](auto&, auto& n, int x, int y) { return at(n, x, y); }},
    {"sparkle_end", "n1", 20, 60, [](auto&, auto& n, int x, int y) { return at(n, x, y); }},
    {"snow_end", "n2", 20, 60, [](auto&, auto& n, int x, int y) { return at(n, x, y); }},
    {"spray_end", "n6", 90, 12, [](auto&, auto& n, int x, int y) { return at(n, x, y); }},
    {"switch_folds_the_old_first", "n4", 2, 60,
        [](auto& o, auto&, int x, int y) { return y == 0 || y == 6 ? '.' : at(o, x, y); }},
};

class ModeTable : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTable, FrameAtAStepMatchesTheLedMap)
{
    const ModeCase& c = GetParam();
    const SignMemory memory = twoMessages(c.mode);
    const LedMap before = heldMap("OLD");
    const LedMap after = heldMap("NEW");
    // OLD stands for the hold time; the step is looked at halfway through.
    const long time = holdMs + (c.step - 1) * c.stepMs + c.stepMs / 2;
    const LedMap got = mapOf(showAt(memory, time, hostNow).frame);
    LedMap wanted(matrixRows, std::string(matrixColumns, '.'));
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x)
            wanted[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c.expect(before, after, x, y);
    }
    EXPECT_EQ(shown(got), shown(wanted)) << "mode " << c.mode << " at " << time << " ms";
}

// The two messages drawn by hand from a fixture font, not by the emulator's
// own drawing: each letter five columns by seven rows, one blank column
// between letters, the message centred on the 80 columns.
const std::map<char, std::vector<std::string>> fixtureFont = {
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
};

LedMap drawnByHand(const std::string& text)
{
    LedMap map(matrixRows, std::string(matrixColumns, '.'));
    const int width = static_cast<int>(text.size()) * 6 - 1;
    int left = (matrixColumns - width) / 2;
    for (const char letter : text) {
        const auto& rows = fixtureFont.at(letter);
        for (std::size_t y = 0; y < rows.size(); ++y)
            map[y].replace(static_cast<std::size_t>(left), 5, rows[y]);
        left += 6;
    }
    return map;
}

TEST(HandDrawn, HeldMessagesAreTheFixtureLettersCentred)
{
    EXPECT_EQ(shown(heldMap("OLD")), shown(drawnByHand("OLD")));
    EXPECT_EQ(shown(heldMap("NEW")), shown(drawnByHand("NEW")));
    // OLD as the sign shows it while it holds, before any transition.
    EXPECT_EQ(shown(mapOf(showAt(twoMessages("e"), holdMs / 2, hostNow).frame)), shown(drawnByHand("OLD")));
}

// Every transition again, its two ends drawn by hand.
TEST_P(ModeTable, FrameAtAStepMatchesTheHandDrawnPicture)
{
    const ModeCase& c = GetParam();
    const LedMap before = drawnByHand("OLD");
    const LedMap after = drawnByHand("NEW");
    const long time = holdMs + (c.step - 1) * c.stepMs + c.stepMs / 2;
    const LedMap got = mapOf(showAt(twoMessages(c.mode), time, hostNow).frame);
    LedMap wanted(matrixRows, std::string(matrixColumns, '.'));
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x)
            wanted[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c.expect(before, after, x, y);
    }
    EXPECT_EQ(shown(got), shown(wanted)) << "mode " << c.mode << " at " << time << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTable, ::testing::ValuesIn(modeCases), [](const auto& info) { return info.param.name; });

int litColumns(const LedMap& map)
{
    int count = 0;
    for (int x = 0; x < matrixColumns; ++x) {
        bool lit = false;
        for (int y = 0; y < matrixRows; ++y)
            lit = lit || at(map, x, y) == '#';
        count += lit ? 1 : 0;
    }
    return count;
}

TEST(Modes, RotateEntersFromTheRightAndCompressedRotateIsNarrower)
{
    const SignMemory rotate = twoMessages("a");
    // NEW's turn starts after OLD's hold; 10 steps in, its first 10 columns show at the right edge.
    const LedMap got = mapOf(showAt(rotate, holdMs + 10 * rotateStepMs + 1, hostNow).frame);
    const LedMap whole = heldMap("NEW");
    const int left = (matrixColumns - 17) / 2; // NEW is 3 cells of 6 columns, less the last gap
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            const char wanted = x >= 70 ? at(whole, left + x - 70, y) : '.';
            EXPECT_EQ(at(got, x, y), wanted) << x << "," << y;
        }
    }
    const SignMemory compressed = twoMessages("t");
    const LedMap squeezed = mapOf(showAt(compressed, holdMs + 60 * rotateStepMs, hostNow).frame);
    EXPECT_GT(litColumns(squeezed), 0);
    EXPECT_LT(litColumns(squeezed), litColumns(mapOf(showAt(rotate, holdMs + 60 * rotateStepMs, hostNow).frame)));
}

TEST(Modes, FlashBlinksHoldStands)
{
    const SignMemory flash = twoMessages("c");
    EXPECT_EQ(shown(mapOf(showAt(flash, holdMs + 100, hostNow).frame)), shown(heldMap("NEW")));
    EXPECT_EQ(litColumns(mapOf(showAt(flash, holdMs + 600, hostNow).frame)), 0);
    const SignMemory hold = twoMessages("b");
    EXPECT_EQ(shown(mapOf(showAt(hold, holdMs + 600, hostNow).frame)), shown(heldMap("NEW")));
}

TEST(Modes, GraphicsArePlaceholdersThenTheirText)
{
    const SignMemory memory = twoMessages("n8");
    const LedMap placeholder = mapOf(showAt(memory, holdMs + 100, hostNow).frame);
    EXPECT_GT(litColumns(placeholder), litColumns(heldMap("NEW"))) << "the label [WELCOME] is drawn";
    EXPECT_EQ(shown(placeholder), shown(heldMap("[WELCOME]")));
    EXPECT_EQ(shown(mapOf(showAt(memory, holdMs + graphicMs + 100, hostNow).frame)), shown(heldMap("NEW")));
}

TEST(Modes, ExplodeHoldsThenFliesApart)
{
    const SignMemory memory = twoMessages("u");
    EXPECT_EQ(shown(mapOf(showAt(memory, holdMs + 100, hostNow).frame)), shown(heldMap("NEW")));
    EXPECT_EQ(litColumns(mapOf(showAt(memory, 2 * holdMs + 19 * 50 + 10, hostNow).frame)), 0);
}

TEST(Modes, TwinkleAndAutomodeAndPagesChangeOverTime)
{
    const SignMemory twinkle = twoMessages("n0");
    const LedMap a = mapOf(showAt(twinkle, holdMs + 100, hostNow).frame);
    const LedMap b = mapOf(showAt(twinkle, holdMs + 200, hostNow).frame);
    EXPECT_NE(shown(a), shown(b));
    EXPECT_EQ(showAt(twinkle, holdMs + 150, hostNow).nextChangeMs, 50);

    // Automode ends each transition on the whole new message.
    const SignMemory automode = twoMessages("o");
    EXPECT_EQ(shown(mapOf(showAt(automode, holdMs + 2000, hostNow).frame)), shown(heldMap("NEW")));

    SignMemory pages = SignMemory::powerOn();
    FrameDecoder decoder(pages, [](const std::string&) {});
    decoder.feed("\0\0\0\0\0\x01Z00\x02"
                 "AA\x1b bONE\x0cTWO\x04"s);
    EXPECT_EQ(shown(mapOf(showAt(pages, 10, hostNow).frame)), shown(heldMap("ONE")));
    EXPECT_EQ(shown(mapOf(showAt(pages, holdMs + 10, hostNow).frame)), shown(heldMap("TWO")));
}

TEST(Modes, SpeedCodesChangeThePace)
{
    SignMemory slow = SignMemory::powerOn();
    FrameDecoder decoder(slow, [](const std::string&) {});
    decoder.feed("\0\0\0\0\0\x01Z00\x02"
                 "AA\x1b a\x15XY\x04"s); // speed 1
    EXPECT_EQ(showAt(slow, 0, hostNow).nextChangeMs, 2 * rotateStepMs);
}

} // namespace
} // namespace signemu
