// Each display mode drawn at fixed times, compared LED by LED with the
// picture the mode should give: the old message (OLD, held) and the new one
// (NEW), both drawn by hand, placed as the mode places them at every step of
// its transition (steps and pace from mode_definitions.h). The transitions
// that scatter are checked by what their definitions say of every step.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "mode_definitions.h"
#include "show/line_drawing.h"
#include "show/shown_line.h"
#include "show/sign_show.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::graphicPictureMs;
using testing::pauseMs;
using testing::rotateColumnMs;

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

// A message as the emulator draws it held; only ever compared with the hand-drawn picture.
LedMap heldMap(const char* text)
{
    Page page;
    for (const char* c = text; *c != 0; ++c)
        page.chars.push_back(TextChar{*c, Colour{}});
    return mapOf(heldFrame(expandPage(page, nullptr, SignClock{}, CalendarTime{}), 0));
}

char at(const LedMap& map, int x, int y)
{
    if (x < 0 || x >= matrixColumns || y < 0 || y >= matrixRows)
        return '.';
    return map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

// The messages drawn by hand from a fixture font, not by the emulator's own
// drawing: each letter five columns by seven rows, one blank column between
// letters, the message centred on the 80 columns.
const std::map<char, std::vector<std::string>> fixtureFont = {
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
    {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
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
    for (const char* text : {"OLD", "NEW", "ONE", "TWO", "[WELCOME]"})
        EXPECT_EQ(shown(heldMap(text)), shown(drawnByHand(text))) << text;
    // OLD as the sign shows it while it holds, before any transition.
    EXPECT_EQ(shown(mapOf(showAt(twoMessages("e"), pauseMs / 2, hostNow).frame)), shown(drawnByHand("OLD")));
}

// The face `step` steps into NEW's transition, halfway through the step.
LedMap stepMap(const SignMemory& memory, const testing::ModeDefinition& mode, int step)
{
    return mapOf(showAt(memory, pauseMs + (step - 1) * mode.stepMs + mode.stepMs / 2, hostNow).frame);
}

// The picture at step s (1..steps) of a transition, from the old and new pictures.
using Expect = std::function<char(const LedMap& before, const LedMap& after, int s, int x, int y)>;

struct ModeCase {
    std::string name;
    std::string mode;
    Expect expect;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.name; }

constexpr int rows = matrixRows;
constexpr int columns = matrixColumns;
constexpr int centre = matrixColumns / 2;

// Interlock: the new message's even rows come in from the left, its odd rows
// from the right, a column a step; the old one is gone at once.
char interlock(const LedMap&, const LedMap& n, int s, int x, int y)
{
    return y % 2 == 0 ? at(n, x + columns - s, y) : at(n, x - columns + s, y);
}

// Each transition as its mode defines it: a roll moves both pictures a row or
// a column a step, a wipe moves the border between them; in and out work from
// both edges to the centre and back, symmetric about it.
const std::vector<ModeCase> modeCases = {
    {"roll_up", "e",
        [](auto& o, auto& n, int s, int x, int y) { return y < rows - s ? at(o, x, y + s) : at(n, x, y - rows + s); }},
    {"roll_down", "f",
        [](auto& o, auto& n, int s, int x, int y) { return y >= s ? at(o, x, y - s) : at(n, x, y + rows - s); }},
    {"roll_left", "g",
        [](auto& o, auto& n, int s, int x, int y) {
            return x < columns - s ? at(o, x + s, y) : at(n, x - columns + s, y);
        }},
    {"roll_right", "h",
        [](auto& o, auto& n, int s, int x, int y) { return x >= s ? at(o, x - s, y) : at(n, x + columns - s, y); }},
    {"wipe_up", "i", [](auto& o, auto& n, int s, int x, int y) { return y >= rows - s ? at(n, x, y) : at(o, x, y); }},
    {"wipe_down", "j", [](auto& o, auto& n, int s, int x, int y) { return y < s ? at(n, x, y) : at(o, x, y); }},
    {"wipe_left", "k",
        [](auto& o, auto& n, int s, int x, int y) { return x >= columns - s ? at(n, x, y) : at(o, x, y); }},
    {"wipe_right", "l", [](auto& o, auto& n, int s, int x, int y) { return x < s ? at(n, x, y) : at(o, x, y); }},
    {"scroll", "m",
        [](auto& o, auto& n, int s, int x, int y) { return y < rows - s ? at(o, x, y + s) : at(n, x, y - rows + s); }},
    {"roll_in", "p",
        [](auto& o, auto& n, int s, int x, int y) {
            if (x < centre)
                return x < s ? at(n, x + centre - s, y) : at(o, x - s, y);
            return x >= columns - s ? at(n, x - centre + s, y) : at(o, x + s, y);
        }},
    {"roll_out", "q",
        [](auto& o, auto& n, int s, int x, int y) {
            if (x >= centre - s && x < centre + s)
                return at(n, x, y);
            return x < centre ? at(o, x + s, y) : at(o, x - s, y);
        }},
    {"wipe_in", "r",
        [](auto& o, auto& n, int s, int x, int y) { return x < s || x >= columns - s ? at(n, x, y) : at(o, x, y); }},
    {"wipe_out", "s",
        [](auto& o, auto& n, int s, int x, int y) {
            return x >= centre - s && x < centre + s ? at(n, x, y) : at(o, x, y);
        }},
    {"interlock", "n3", interlock},
    {"unknown_special_is_interlock", "nQ", interlock},
};

class ModeTable : public ::testing::TestWithParam<ModeCase> {};

// Every step of the transition against the hand-drawn messages placed as the
// mode places them; OLD stands until NEW's turn and NEW stands after it.
TEST_P(ModeTable, EveryStepMatchesTheHandDrawnPicture)
{
    const ModeCase& c = GetParam();
    const testing::ModeDefinition& mode = testing::modeDefinition(c.mode);
    const SignMemory memory = twoMessages(c.mode);
    const LedMap before = drawnByHand("OLD");
    const LedMap after = drawnByHand("NEW");
    EXPECT_EQ(shown(mapOf(showAt(memory, pauseMs - 1, hostNow).frame)), shown(before));
    for (int s = 1; s <= mode.steps; ++s) {
        LedMap wanted(matrixRows, std::string(matrixColumns, '.'));
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x)
                wanted[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c.expect(before, after, s, x, y);
        }
        ASSERT_EQ(shown(stepMap(memory, mode, s)), shown(wanted)) << "mode " << c.mode << ", step " << s;
    }
    EXPECT_EQ(shown(mapOf(showAt(memory, pauseMs + mode.steps * mode.stepMs, hostNow).frame)), shown(after));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTable, ::testing::ValuesIn(modeCases), [](const auto& info) { return info.param.name; });

// The transitions that scatter (sparkle, spray, starburst, the clock's
// sweep) are checked by what their definitions say of every step: each LED
// shows the old message or the new one, an LED that turned to the new one
// stays so, the first step has not finished and the last leaves the whole
// new message.
struct Progress {
    int turned = 0; // LEDs where the messages differ that show the new one
    int differ = 0; // LEDs where they differ
};

::testing::AssertionResult turnsOldIntoNew(
    const std::string& modeCode, const std::function<void(int, const LedMap&)>& also)
{
    const testing::ModeDefinition& mode = testing::modeDefinition(modeCode);
    const SignMemory memory = twoMessages(modeCode);
    const LedMap before = drawnByHand("OLD");
    const LedMap after = drawnByHand("NEW");
    LedMap newSoFar(matrixRows, std::string(matrixColumns, '.'));
    Progress first;
    for (int s = 1; s <= mode.steps; ++s) {
        const LedMap got = stepMap(memory, mode, s);
        Progress progress;
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x) {
                const char led = at(got, x, y);
                if (led != at(before, x, y) && led != at(after, x, y))
                    return ::testing::AssertionFailure() << "step " << s << ": LED " << x << "," << y << " is neither";
                if (at(before, x, y) == at(after, x, y))
                    continue;
                ++progress.differ;
                auto& seen = newSoFar[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                if (led == at(after, x, y)) {
                    ++progress.turned;
                    seen = '#';
                } else if (seen == '#') {
                    return ::testing::AssertionFailure() << "step " << s << ": LED " << x << "," << y << " turned back";
                }
            }
        }
        if (s == 1)
            first = progress;
        also(s, got);
    }
    if (first.turned == first.differ)
        return ::testing::AssertionFailure() << "the first step already shows the whole new message";
    if (shown(stepMap(memory, mode, mode.steps)) != shown(after))
        return ::testing::AssertionFailure() << "the last step is not the whole new message";
    return ::testing::AssertionSuccess();
}

TEST(ModeSteps, SparkleTurnsDotByDot)
{
    const LedMap before = drawnByHand("OLD");
    const LedMap after = drawnByHand("NEW");
    std::vector<int> turned;
    EXPECT_TRUE(turnsOldIntoNew("n1", [&](int, const LedMap& got) {
        int count = 0;
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x)
                count += at(before, x, y) != at(after, x, y) && at(got, x, y) == at(after, x, y) ? 1 : 0;
        }
        turned.push_back(count);
    }));
    // Dot by dot: halfway, some of the dots have turned and some not.
    ASSERT_EQ(turned.size(), 20u);
    EXPECT_GT(turned[9], turned[0]);
    EXPECT_LT(turned[9], turned[19]);
}

TEST(ModeSteps, StarburstTurnsOldIntoNew)
{
    EXPECT_TRUE(turnsOldIntoNew("n7", [](int, const LedMap&) {}));
}

// Spray: a ragged front, at most ten columns deep, moving in from the right edge a column a step.
TEST(ModeSteps, SprayComesInFromTheRight)
{
    const LedMap before = drawnByHand("OLD");
    const LedMap after = drawnByHand("NEW");
    EXPECT_TRUE(turnsOldIntoNew("n6", [&](int s, const LedMap& got) {
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x) {
                if (at(before, x, y) == at(after, x, y))
                    continue;
                if (x >= matrixColumns - s + 10) {
                    EXPECT_EQ(at(got, x, y), at(after, x, y)) << "behind the front, step " << s << " at " << x;
                }
                if (x < matrixColumns - s) {
                    EXPECT_EQ(at(got, x, y), at(before, x, y)) << "ahead of the front, step " << s << " at " << x;
                }
            }
        }
    }));
}

// Clock: the new message swept in clockwise from twelve o'clock; after a
// quarter turn the top right quarter has turned, after half the right half,
// after three quarters all but the top left quarter.
TEST(ModeSteps, ClockSweepsRoundFromTwelve)
{
    const LedMap before = drawnByHand("OLD");
    const LedMap after = drawnByHand("NEW");
    const auto quarter = [&](int turns, int x, int y) {
        const bool right = x >= centre;
        const bool top = y < 3;
        const bool bottom = y > 3;
        switch (turns) {
        case 1:
            return right && top ? 'n' : right && !bottom ? '?' : 'o';
        case 2:
            return right ? 'n' : 'o';
        default:
            return right || bottom ? 'n' : top ? 'o' : '?';
        }
    };
    EXPECT_TRUE(turnsOldIntoNew("v", [&](int s, const LedMap& got) {
        if (s % 9 != 0 || s == 36)
            return;
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x) {
                const char side = quarter(s / 9, x, y);
                if (side != '?') {
                    EXPECT_EQ(at(got, x, y), at(side == 'n' ? after : before, x, y))
                        << "step " << s << " at " << x << "," << y;
                }
            }
        }
    }));
}

// Snow: only the new message's dots, each falling down its own column into
// its place: a column never holds more dots than the new message has there,
// nor a dot below the lowest of them; the first step has not finished and
// the last is the new message.
TEST(ModeSteps, SnowDotsFallIntoPlace)
{
    const testing::ModeDefinition& mode = testing::modeDefinition("n2");
    const SignMemory memory = twoMessages("n2");
    const LedMap after = drawnByHand("NEW");
    for (int s = 1; s <= mode.steps; ++s) {
        const LedMap got = stepMap(memory, mode, s);
        for (int x = 0; x < matrixColumns; ++x) {
            int dots = 0;
            int lowest = -1;
            int falling = 0;
            for (int y = 0; y < matrixRows; ++y) {
                if (at(after, x, y) == '#') {
                    ++dots;
                    lowest = y;
                }
            }
            for (int y = 0; y < matrixRows; ++y) {
                if (at(got, x, y) != '#')
                    continue;
                ++falling;
                EXPECT_LE(y, lowest) << "step " << s << ": a dot below its place at " << x << "," << y;
            }
            EXPECT_LE(falling, dots) << "step " << s << ": more dots than the new message has in column " << x;
        }
    }
    EXPECT_NE(shown(stepMap(memory, mode, 1)), shown(after));
    EXPECT_EQ(shown(stepMap(memory, mode, mode.steps)), shown(after));
}

// Switch: the old message folds toward the middle row, then the new one
// unfolds from it: at each step the rows within some distance of the middle
// row of one message, the rest dark. The distances are the emulator's own
// pace of eight steps.
TEST(ModeSteps, SwitchFoldsTheOldThenUnfoldsTheNew)
{
    struct Band {
        bool isNew;
        int reach; // rows from the middle row
    };
    const std::vector<Band> bands{
        {false, 3}, {false, 2}, {false, 1}, {true, 0}, {true, 0}, {true, 1}, {true, 2}, {true, 3}};
    const testing::ModeDefinition& mode = testing::modeDefinition("n4");
    ASSERT_EQ(static_cast<std::size_t>(mode.steps), bands.size());
    const SignMemory memory = twoMessages("n4");
    const LedMap before = drawnByHand("OLD");
    const LedMap after = drawnByHand("NEW");
    for (int s = 1; s <= mode.steps; ++s) {
        const Band& band = bands[static_cast<std::size_t>(s - 1)];
        LedMap wanted(matrixRows, std::string(matrixColumns, '.'));
        for (int y = 0; y < matrixRows; ++y) {
            if (std::abs(y - 3) <= band.reach)
                wanted[static_cast<std::size_t>(y)] = (band.isNew ? after : before)[static_cast<std::size_t>(y)];
        }
        EXPECT_EQ(shown(stepMap(memory, mode, s)), shown(wanted)) << "step " << s;
    }
}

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
    const LedMap got = mapOf(showAt(rotate, pauseMs + 10 * rotateColumnMs + 1, hostNow).frame);
    const LedMap whole = drawnByHand("NEW");
    const int left = (matrixColumns - 17) / 2; // NEW is 3 cells of 6 columns, less the last gap
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            const char wanted = x >= 70 ? at(whole, left + x - 70, y) : '.';
            EXPECT_EQ(at(got, x, y), wanted) << x << "," << y;
        }
    }
    const SignMemory compressed = twoMessages("t");
    const LedMap squeezed = mapOf(showAt(compressed, pauseMs + 60 * rotateColumnMs, hostNow).frame);
    EXPECT_GT(litColumns(squeezed), 0);
    EXPECT_LT(litColumns(squeezed), litColumns(mapOf(showAt(rotate, pauseMs + 60 * rotateColumnMs, hostNow).frame)));
}

TEST(Modes, FlashBlinksHoldStands)
{
    const SignMemory flash = twoMessages("c");
    EXPECT_EQ(shown(mapOf(showAt(flash, pauseMs + 100, hostNow).frame)), shown(drawnByHand("NEW")));
    EXPECT_EQ(litColumns(mapOf(showAt(flash, pauseMs + 600, hostNow).frame)), 0);
    const SignMemory hold = twoMessages("b");
    EXPECT_EQ(shown(mapOf(showAt(hold, pauseMs + 600, hostNow).frame)), shown(drawnByHand("NEW")));
}

TEST(Modes, GraphicsArePlaceholdersThenTheirText)
{
    const SignMemory memory = twoMessages("n8");
    const LedMap placeholder = mapOf(showAt(memory, pauseMs + 100, hostNow).frame);
    EXPECT_GT(litColumns(placeholder), litColumns(drawnByHand("NEW"))) << "the label [WELCOME] is drawn";
    EXPECT_EQ(shown(placeholder), shown(drawnByHand("[WELCOME]")));
    EXPECT_EQ(shown(mapOf(showAt(memory, pauseMs + graphicPictureMs + 100, hostNow).frame)), shown(drawnByHand("NEW")));
}

TEST(Modes, ExplodeHoldsThenFliesApart)
{
    const SignMemory memory = twoMessages("u");
    EXPECT_EQ(shown(mapOf(showAt(memory, pauseMs + 100, hostNow).frame)), shown(drawnByHand("NEW")));
    EXPECT_EQ(
        litColumns(mapOf(
            showAt(memory, 2 * pauseMs + (testing::explodeSteps - 1) * testing::explodeStepMs + 10, hostNow).frame)),
        0);
}

TEST(Modes, TwinkleAndAutomodeAndPagesChangeOverTime)
{
    const SignMemory twinkle = twoMessages("n0");
    const LedMap a = mapOf(showAt(twinkle, pauseMs + 100, hostNow).frame);
    const LedMap b = mapOf(showAt(twinkle, pauseMs + 200, hostNow).frame);
    EXPECT_NE(shown(a), shown(b));
    EXPECT_EQ(showAt(twinkle, pauseMs + 150, hostNow).nextChangeMs, 50);

    // Automode ends each transition on the whole new message.
    const SignMemory automode = twoMessages("o");
    EXPECT_EQ(shown(mapOf(showAt(automode, pauseMs + 2000, hostNow).frame)), shown(drawnByHand("NEW")));

    SignMemory pages = SignMemory::powerOn();
    FrameDecoder decoder(pages, [](const std::string&) {});
    decoder.feed("\0\0\0\0\0\x01Z00\x02"
                 "AA\x1b bONE\x0cTWO\x04"s);
    EXPECT_EQ(shown(mapOf(showAt(pages, 10, hostNow).frame)), shown(drawnByHand("ONE")));
    EXPECT_EQ(shown(mapOf(showAt(pages, pauseMs + 10, hostNow).frame)), shown(drawnByHand("TWO")));
}

TEST(Modes, SpeedCodesChangeThePace)
{
    SignMemory slow = SignMemory::powerOn();
    FrameDecoder decoder(slow, [](const std::string&) {});
    decoder.feed("\0\0\0\0\0\x01Z00\x02"
                 "AA\x1b a\x15XY\x04"s); // speed 1
    EXPECT_EQ(showAt(slow, 0, hostNow).nextChangeMs, 2 * rotateColumnMs);
}

} // namespace
} // namespace signemu
