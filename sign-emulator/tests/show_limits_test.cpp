// The show at its limits. Pages that show nothing (no characters, only a
// string that is missing or empty, with and without a pause) still take
// their turn and the show moves on: every mode is driven through the show,
// a page drawn alone, the output files and the real program. A line stops
// growing at its most cells, and the show at its most pages.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "display_modes.h"
#include "emulator_process.h"
#include "frame_pieces.h"
#include "led_picture.h"
#include "outputs/output_files.h"
#include "show/font5x7.h"
#include "show/line_drawing.h"
#include "show/mode_kinds.h"
#include "show/page_animation.h"
#include "show/sign_show.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::eot;
using testing::head;
using testing::stx;
using testing::TempFolder;

constexpr std::time_t hostNow = 1700000000;

// Slide, no pause, a page whose only content is a string the sign does not hold.
const std::string blankSlideFrame = head + stx + "AA\x1b n5\x09\x10X" + eot;

struct BlankCase {
    std::string name;
    std::string text;  // after the mode
    bool showsLetters; // some page of it draws something
};

std::ostream& operator<<(std::ostream& out, const BlankCase& c) { return out << c.name; }

const std::vector<BlankCase> blankCases = {
    {"no_characters", "", false},
    {"missing_string", "\x10X", false},
    {"empty_string",
        "\x10"
        "1",
        false},
    {"no_hold_missing_string", "\x09\x10X", false},
    {"no_hold_empty_string",
        "\x09\x10"
        "1",
        false},
    {"only_blank_pages_no_hold",
        "\x09\x10X\x0c\x10Y\x0c\x10"
        "1",
        false},
    {"no_hold_letters", "\x09HI", true},
    {"blank_page_between_two", "HI\x0c\x10X\x0cYO", true},
};

using BlankParam = std::tuple<std::string, BlankCase>;

// String file 1 is configured and stays empty; no other string is.
SignMemory memoryShowing(const std::string& mode, const std::string& text)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.setHostClock([] { return hostNow; });
    decoder.feed(head + stx + "E$AAU0100FFFF1BU0010FFFF" + eot);
    decoder.feed(head + stx + "AA\x1b " + mode + text + eot);
    return memory;
}

bool dark(const LedFrame& frame) { return frame == LedFrame{}; }

// No lit LED in any frame of a strip (or a snapshot, a strip of one).
bool allFramesDark(const testing::Picture& picture)
{
    const int frameHeight = matrixRows * ledPitch + 2 * boardMargin;
    for (int top = 0; top + frameHeight <= picture.height; top += frameHeight) {
        for (int row = 0; row < matrixRows; ++row) {
            for (int column = 0; column < matrixColumns; ++column) {
                if (picture.at(ledCentreX(column), top + ledCentreY(row)) != unlitColour)
                    return false;
            }
        }
    }
    return picture.height > 0;
}

// Every millisecond at first, then at a steady pace over several rounds, then far on.
std::vector<long> sampleTimes()
{
    std::vector<long> times;
    for (long t = 0; t < 64; ++t)
        times.push_back(t);
    for (long t = 64; t < 40000; t += 37)
        times.push_back(t);
    for (const long far : {1000000L, 86400000L, 1000000000007L})
        times.push_back(far);
    return times;
}

class BlankPages : public ::testing::TestWithParam<BlankParam> {
protected:
    const std::string& mode() const { return std::get<0>(GetParam()); }
    const BlankCase& blank() const { return std::get<1>(GetParam()); }
    // Graphic modes play their labelled stand-in picture before the text, whatever the text.
    bool drawsNothing() const { return !blank().showsLetters && !isGraphic(mode()); }
};

TEST_P(BlankPages, TheShowGoesOnAndStaysDark)
{
    const SignMemory memory = memoryShowing(mode(), blank().text);
    for (const long t : sampleTimes()) {
        const TimedFrame shown = showAt(memory, t, hostNow);
        ASSERT_TRUE(shown.nextChangeMs == -1 || shown.nextChangeMs >= 1) << "at " << t << ": " << shown.nextChangeMs;
        if (drawsNothing()) {
            ASSERT_TRUE(dark(shown.frame)) << "at " << t;
        }
    }
    const TimedFrame held = showAt(memory, 0, hostNow, Animation::firstFrameHeld);
    EXPECT_TRUE(!drawsNothing() || dark(held.frame));
}

TEST_P(BlankPages, EachPageDrawnAloneStaysDark)
{
    const SignMemory memory = memoryShowing(mode(), blank().text);
    const MemoryFile* file = memory.find('A', FileType::text);
    ASSERT_NE(file, nullptr);
    for (const auto& page : file->pages) {
        const bool letters = !page.chars.empty() && page.chars.front().insert == Insert::none;
        for (const long t : sampleTimes()) {
            const LedFrame frame = renderPage(page, t);
            if (!letters && !isGraphic(mode())) {
                ASSERT_TRUE(dark(frame)) << "at " << t;
            }
        }
        EXPECT_TRUE(letters || dark(renderPage(page, 0, Animation::firstFrameHeld)));
    }
}

TEST_P(BlankPages, SnapshotAndStripAreWritten)
{
    const SignMemory memory = memoryShowing(mode(), blank().text);
    TempFolder folder;
    OutputFiles files;
    files.snapshotPath = folder / "snapshot.png";
    files.stripPath = folder / "strip.png";
    files.stripFrames = 4;
    files.stripStepMs = 1;
    std::string logged;
    writeOutputFiles(files, memory, [&](const std::string& line) { logged += line + "\n"; });
    EXPECT_EQ(logged, "");
    testing::Picture snapshot, strip;
    ASSERT_TRUE(testing::readPng(files.snapshotPath, snapshot));
    ASSERT_TRUE(testing::readPng(files.stripPath, strip));
    EXPECT_EQ(strip.height, 4 * snapshot.height);
    EXPECT_TRUE(!drawsNothing() || allFramesDark(snapshot));
    EXPECT_TRUE(!drawsNothing() || allFramesDark(strip));
}

INSTANTIATE_TEST_SUITE_P(EveryMode, BlankPages,
    ::testing::Combine(::testing::ValuesIn(testing::allModes()), ::testing::ValuesIn(blankCases)),
    [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

// A blank page without a pause lasts one millisecond; the next page follows it.
TEST(BlankPage, WithoutAPauseLastsOneMillisecond)
{
    const SignMemory memory = memoryShowing("b", "ONE\x0c\x09\x10X\x0cTWO");
    Page one, two;
    for (const char c : "ONE"s)
        one.chars.push_back(TextChar{c, Colour{}});
    for (const char c : "TWO"s)
        two.chars.push_back(TextChar{c, Colour{}});
    const LedFrame oneHeld = heldFrame(expandPage(one, nullptr, SignClock{}, CalendarTime{}), 0);
    const LedFrame twoHeld = heldFrame(expandPage(two, nullptr, SignClock{}, CalendarTime{}), 0);
    EXPECT_EQ(showAt(memory, holdMs - 1, hostNow).frame, oneHeld);
    EXPECT_TRUE(dark(showAt(memory, holdMs, hostNow).frame)) << "the blank page's turn";
    EXPECT_EQ(showAt(memory, holdMs, hostNow).nextChangeMs, 1);
    // TWO takes the no-hold code from the page before it: its turn is a millisecond too.
    EXPECT_EQ(showAt(memory, holdMs + 1, hostNow).frame, twoHeld);
    EXPECT_EQ(showAt(memory, holdMs + 2, hostNow).frame, oneHeld) << "the show starts over";
}

// The real program, fed the frame, keeps serving and writing its strip, and
// ends as asked.
TEST(BlankPage, HeadlessProgramWritesItsStripAndEndsOnSigterm)
{
    TempFolder folder;
    EmulatorProcess emulator(
        {"--headless", "--socket", folder / "sign.sock", "--snapshot-strip", folder / "strip.png"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ASSERT_TRUE(testing::sendToSign(folder / "sign.sock", blankSlideFrame));
    // The strip is written once the frame is read; a sign that died writes none.
    testing::Picture strip;
    for (int attempt = 0; attempt < 200 && !testing::readPng(folder / "strip.png", strip); ++attempt) {
        if (emulator.waitForExit(std::chrono::milliseconds(50)))
            break;
    }
    EXPECT_FALSE(emulator.waitForExit(std::chrono::milliseconds(300))) << emulator.output();
    ASSERT_TRUE(testing::readPng(folder / "strip.png", strip)) << emulator.output();
    EXPECT_TRUE(allFramesDark(strip));
    ::kill(emulator.pid(), SIGTERM);
    EXPECT_EQ(emulator.waitForExit(), 0) << emulator.output();
}

// Thousands of string calls, each calling a string of 16000 characters, would
// expand into about a hundred million cells; the line stops at its most.
TEST(ShownLine, StopsGrowingAtItsMostCells)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.feed(head + stx + "E$AAU3000FFFF1BU4000FFFF" + eot);
    decoder.feed(head + stx + "G1" + std::string(16000, 'W') + eot);
    std::string calls;
    for (int i = 0; i < 6000; ++i)
        calls += "\x10"
                 "1";
    decoder.feed(head + stx + "AA\x1b a" + calls + eot);
    const Page& page = memory.find('A', FileType::text)->pages.front();
    ASSERT_EQ(page.chars.size(), 6000u);
    const ShownLine line = expandPage(page, &memory, memory.clock, clockAt(memory.clock, hostNow));
    EXPECT_EQ(line.cells.size(), maxShownCells);
    EXPECT_EQ(line.size.width, static_cast<int>(maxShownCells) * (glyphWidth + 1) - 1);
    // Rotate takes the cut line across the face: its first W enters at the right edge.
    const LedFrame entering = showAt(memory, 3 * rotateStepMs, hostNow).frame;
    EXPECT_FALSE(dark(entering));
    EXPECT_EQ(showAt(memory, 3 * rotateStepMs, hostNow).nextChangeMs, rotateStepMs);
}

// A run sequence that names a file of many pages again and again.
TEST(ShowList, StopsAtItsMostPages)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.setHostClock([] { return hostNow; });
    decoder.feed(head + stx + "E$AAU0400FFFF" + eot);
    std::string pages = "\x1b b";
    for (int i = 0; i < 400; ++i)
        pages += "X\x0c";
    decoder.feed(head + stx + "AA" + pages + eot);
    decoder.feed(head + stx + "E.SU" + std::string(128, 'A') + eot);
    ASSERT_EQ(memory.sequence.labels.size(), 128u);
    EXPECT_EQ(showList(memory, hostNow).size(), maxShownPages);
    EXPECT_FALSE(dark(showAt(memory, 0, hostNow).frame));
}

} // namespace
} // namespace signemu
