// The show at its limits. Pages that show nothing (no characters, only a
// string that is missing or empty, with and without a pause) still take
// their turn and the show moves on: every mode is driven through the show,
// a page drawn alone, the output files and the real program, against the
// show worked out from the modes' definitions (expected_show.h). A line
// stops growing at its most cells, and the show at its most pages.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "display_modes.h"
#include "emulator_process.h"
#include "expected_show.h"
#include "frame_pieces.h"
#include "led_picture.h"
#include "outputs/output_files.h"
#include "show/font5x7.h"
#include "show/line_drawing.h"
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
    std::string text;                      // after the mode
    std::vector<testing::PageShape> pages; // the file's pages, as the text makes them
    bool shown = true;                     // false: the file holds no character at all, so nothing is shown
};

const std::vector<BlankCase> blankCases = {
    {"no_characters", "", {{}}, false},
    {"missing_string", "\x10X", {{}}},
    {"empty_string",
        "\x10"
        "1",
        {{}}},
    {"no_hold_missing_string", "\x09\x10X", {{"", false}}},
    {"no_hold_empty_string",
        "\x09\x10"
        "1",
        {{"", false}}},
    // The no-hold code holds for the pages after it too.
    {"only_blank_pages_no_hold",
        "\x09\x10X\x0c\x10Y\x0c\x10"
        "1",
        {{"", false}, {"", false}, {"", false}}},
    {"no_hold_letters", "\x09HI", {{"HI", false}}},
    {"blank_page_between_two", "HI\x0c\x10X\x0cYO", {{"HI"}, {}, {"YO"}}},
};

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

// Whether the frame is as the moment wants it: dark, or something lit.
bool looksAs(bool isDark, testing::Lit wanted)
{
    return wanted == testing::Lit::either || isDark == (wanted == testing::Lit::dark);
}

const char* named(testing::Lit lit)
{
    return lit == testing::Lit::dark ? "dark" : lit == testing::Lit::lit ? "lit" : "either";
}

// Frame `index` of a strip (a snapshot is a strip of one) has no lit LED.
bool frameDark(const testing::Picture& picture, int index)
{
    const int frameHeight = matrixRows * ledPitch + 2 * boardMargin;
    const int top = index * frameHeight;
    for (int row = 0; row < matrixRows; ++row) {
        for (int column = 0; column < matrixColumns; ++column) {
            if (picture.at(ledCentreX(column), top + ledCentreY(row)) != unlitColour)
                return false;
        }
    }
    return true;
}

bool allFramesDark(const testing::Picture& picture)
{
    const int frameHeight = matrixRows * ledPitch + 2 * boardMargin;
    for (int index = 0; (index + 1) * frameHeight <= picture.height; ++index) {
        if (!frameDark(picture, index))
            return false;
    }
    return picture.height > 0;
}

// Every millisecond at first, then at a steady pace over several rounds, each
// turn's first moments and the one before, then far on.
std::vector<long> sampleTimes(const testing::ExpectedShow& show)
{
    std::vector<long> times;
    for (long t = 0; t < 64; ++t)
        times.push_back(t);
    for (long t = 64; t < 40000; t += 37)
        times.push_back(t);
    for (const long start : show.turnStarts()) {
        for (const long t : {start - 1, start, start + 1})
            times.push_back(std::max(0L, t));
    }
    // Far on: past thirty years where long has 64 bits, near its end where it has 32 (armhf).
    const long farOn
        = static_cast<long>(std::min<long long>(1000000000007LL, std::numeric_limits<long>::max() - 1000000));
    for (const long far : {1000000L, 86400000L, farOn})
        times.push_back(far);
    return times;
}

// A mode with a case, named for the messages.
struct Combination {
    std::string mode;
    const BlankCase* blank;
    std::string name() const { return "mode " + mode + ", " + blank->name; }
};

// The mode with every case.
std::vector<Combination> everyCase(const std::string& mode)
{
    std::vector<Combination> all;
    all.reserve(blankCases.size());
    for (const BlankCase& blank : blankCases)
        all.push_back({mode, &blank});
    return all;
}

// A test for each mode, with every case: a mode's cases take seconds under
// the sanitizers, every mode's together minutes.
class BlankPages : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Modes, BlankPages, ::testing::ValuesIn(testing::allModes()),
    [](const ::testing::TestParamInfo<std::string>& info) { return "mode_" + info.param; });

// The show at every moment checked: dark where it must be (a blank page
// shows nothing at every moment but a graphic mode's picture; a page of
// letters lights something once it stands), and its next change when the
// mode's definition puts it. The first page held in place for a snapshot.
::testing::AssertionResult showIsAsDefined(const Combination& each)
{
    const SignMemory memory = memoryShowing(each.mode, each.blank->text);
    const testing::ExpectedShow expected(
        each.mode, each.blank->shown ? each.blank->pages : std::vector<testing::PageShape>{});
    for (const long t : sampleTimes(expected)) {
        const TimedFrame shown = showAt(memory, t, hostNow);
        const testing::Moment wanted = expected.at(t);
        if (!looksAs(dark(shown.frame), wanted.lit))
            return ::testing::AssertionFailure() << "at " << t << " ms: want " << named(wanted.lit);
        if (shown.nextChangeMs != wanted.nextChangeMs)
            return ::testing::AssertionFailure()
                << "at " << t << " ms: next change in " << shown.nextChangeMs << " ms, want " << wanted.nextChangeMs;
    }
    const bool firstHasLetters = each.blank->shown && !each.blank->pages.front().letters.empty();
    if (dark(showAt(memory, 0, hostNow, Animation::firstFrameHeld).frame) == firstHasLetters)
        return ::testing::AssertionFailure() << "first page held: want " << (firstHasLetters ? "lit" : "dark");
    return ::testing::AssertionSuccess();
}

TEST_P(BlankPages, TheShowGoesOnDarkWhereItMust)
{
    for (const Combination& each : everyCase(GetParam()))
        EXPECT_TRUE(showIsAsDefined(each)) << each.name();
}

// Each page drawn alone, its turn repeating, inserts left out.
::testing::AssertionResult pagesAloneAreAsDefined(const Combination& each)
{
    const SignMemory memory = memoryShowing(each.mode, each.blank->text);
    const MemoryFile* file = memory.find('A', FileType::text);
    if (file == nullptr || file->pages.size() != each.blank->pages.size())
        return ::testing::AssertionFailure() << "file A does not hold the case's pages";
    for (std::size_t i = 0; i < file->pages.size(); ++i) {
        const testing::PageShape& shape = each.blank->pages[i];
        const testing::ExpectedShow alone(each.mode, {shape});
        for (const long t : sampleTimes(alone)) {
            const testing::Lit wanted = alone.at(t).lit;
            if (!looksAs(dark(renderPage(file->pages[i], t)), wanted))
                return ::testing::AssertionFailure() << "page " << i << " at " << t << " ms: want " << named(wanted);
        }
        if (dark(renderPage(file->pages[i], 0, Animation::firstFrameHeld)) != shape.letters.empty())
            return ::testing::AssertionFailure() << "page " << i << " held in place";
    }
    return ::testing::AssertionSuccess();
}

TEST_P(BlankPages, EachPageDrawnAloneIsDarkWhereItMust)
{
    for (const Combination& each : everyCase(GetParam()))
        EXPECT_TRUE(pagesAloneAreAsDefined(each)) << each.name();
}

TEST_P(BlankPages, SnapshotAndStripShowTheFirstMoments)
{
    TempFolder folder;
    OutputFiles files;
    files.snapshotPath = folder / "snapshot.png";
    files.stripPath = folder / "strip.png";
    files.stripFrames = 4;
    files.stripStepMs = 1;
    for (const Combination& each : everyCase(GetParam())) {
        SCOPED_TRACE(each.name());
        const SignMemory memory = memoryShowing(each.mode, each.blank->text);
        const testing::ExpectedShow expected(
            each.mode, each.blank->shown ? each.blank->pages : std::vector<testing::PageShape>{});
        std::string logged;
        writeOutputFiles(files, memory, [&](const std::string& line) { logged += line + "\n"; });
        EXPECT_EQ(logged, "");
        testing::Picture snapshot, strip;
        ASSERT_TRUE(testing::readPng(files.snapshotPath, snapshot));
        ASSERT_TRUE(testing::readPng(files.stripPath, strip));
        ASSERT_EQ(strip.height, 4 * snapshot.height);
        const bool firstHasLetters = each.blank->shown && !each.blank->pages.front().letters.empty();
        EXPECT_EQ(allFramesDark(snapshot), !firstHasLetters);
        for (int frame = 0; frame < 4; ++frame) {
            const testing::Lit wanted = expected.at(frame).lit;
            EXPECT_TRUE(looksAs(frameDark(strip, frame), wanted))
                << "strip frame " << frame << ": want " << named(wanted);
        }
    }
}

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
