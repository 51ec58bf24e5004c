// The show's animated GIF read back with giflib and compared with the strip
// of snapshots at the same moments; the whole-text picture against the
// snapshot; both bounded.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <string>
#include <vector>

#include "emulator_process.h"
#include "led_picture.h"
#include "outputs/show_animation.h"
#include "outputs/whole_text.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::Picture;
using testing::readFile;
using testing::TempFolder;

// Two frames, each led by five sync NULs: the first lays memory out as one text file A with a size
// field of hex 2000, the second writes A as ESC and a space, then the given mode and colour codes
// and the text. The s suffix makes the whole joined literal a std::string, so its NULs are kept
// rather than ending it.
std::string textFrame(const std::string& modeAndColour, const std::string& text)
{
    return "\0\0\0\0\0\x01Z00\x02"
           "E$AAU2000FFFF\x04"
           "\0\0\0\0\0\x01Z00\x02"
           "AA\x1b "s
        + modeAndColour + text + "\x04";
}

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// One decoded picture: startMs is the sum of the delays of all earlier frames, delayMs how long
// this one stays up, pixels its colours row by row.
struct GifFrame {
    long startMs = 0;
    long delayMs = 0;
    std::vector<Rgb> pixels;
};

struct Gif {
    int width = 0;
    int height = 0;
    // Set when any frame carries the NETSCAPE2.0 application block that asks viewers to loop.
    bool loops = false;
    std::vector<GifFrame> frames;

    // The LED at a matrix position of the frame, sampled at its centre (drawn at animationScale).
    Rgb led(const GifFrame& frame, int column, int row) const
    {
        // Centre of an LED cell: the margin, a whole pitch for each earlier column, then half a
        // pitch; with, say, margin 4 and pitch 8, column 3 lands at x = 4 + 24 + 4 = 32.
        const int x = animationScale.margin + column * animationScale.pitch + animationScale.pitch / 2;
        const int y = animationScale.margin + row * animationScale.pitch + animationScale.pitch / 2;
        return frame.pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// Loads every frame with giflib; false when the file will not open or decode, or a frame lacks a
// palette or does not span the whole screen, with the file closed on each path after a successful
// open.
bool readGif(const std::string& path, Gif& out)
{
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr)
        return false;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &code);
        return false;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    long at = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11
                && std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0")
                out.loops = true;
        }
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        // A frame's own colour map wins over the screen's global one.
        const ColorMapObject* palette = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GifFrame frame;
        frame.startMs = at;
        // GIF delays count hundredths of a second: a DelayTime of 25 becomes 250 ms.
        frame.delayMs = control.DelayTime * 10L;
        at += frame.delayMs;
        // Every frame covers the whole picture.
        if (image.ImageDesc.Width != out.width || image.ImageDesc.Height != out.height || palette == nullptr) {
            DGifCloseFile(gif, &code);
            return false;
        }
        // RasterBits holds one palette index per pixel; transparency and disposal are not applied.
        for (int p = 0; p < out.width * out.height; ++p) {
            const GifColorType c = palette->Colors[image.RasterBits[p]];
            frame.pixels.push_back(Rgb{c.Red, c.Green, c.Blue});
        }
        out.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &code);
    return true;
}

// Runs the emulator with `options`, sends `bytes` and waits for the files to be written.
std::string runOnce(TempFolder& folder, std::vector<std::string> options, const std::string& bytes)
{
    const std::string socket = folder / "sign.sock";
    // The caller's options come first, then a headless run on a socket inside the temporary
    // folder.
    options.insert(options.end(), {"--headless", "--socket", socket, "--exit-after", "1"});
    EmulatorProcess emulator(options, folder / "out.txt");
    // EXPECT rather than ASSERT: gtest's ASSERT macros only compile in functions returning void,
    // and this one returns the output.
    EXPECT_TRUE(emulator.waitUntilListening()) << emulator.output();
    EXPECT_TRUE(testing::sendToSign(socket, bytes));
    // Bounded, not timed: a sanitizer build on a loaded machine is slow to draw.
    EXPECT_EQ(emulator.waitForExit(std::chrono::seconds(50)), 0) << emulator.output();
    return emulator.output();
}

TEST(Animation, FramesMatchTheStripAtTheSameTimes)
{
    TempFolder folder;
    const std::string gifPath = folder / "show.gif";
    const std::string stripPath = folder / "strip.png";
    runOnce(folder,
        {"--animation", gifPath, "--snapshot-strip", stripPath, "--strip-frames", "30", "--strip-step", "250"},
        textFrame("a\x1cZFF0000", "HELLO \x1cZ00FF00WORLD"));
    Gif gif;
    ASSERT_TRUE(readGif(gifPath, gif));
    Picture strip;
    ASSERT_TRUE(testing::readPng(stripPath, strip));
    EXPECT_TRUE(gif.loops);
    ASSERT_GT(gif.frames.size(), 20u);
    // Length of one turn of the show: where the last frame ends.
    const long turn = gif.frames.back().startMs + gif.frames.back().delayMs;
    // The strip stacks its 30 snapshots top to bottom, each strip.height / 30 pixels tall.
    const int stripFrameHeight = strip.height / 30;
    int compared = 0;
    for (int i = 0; i < 30 && i * 250L < turn; ++i) {
        const long at = i * 250L;
        std::size_t k = 0;
        // Picks the last frame starting at or before `at`: with frames starting at 0, 200 and 400
        // ms, at = 250 gives k = 1.
        while (k + 1 < gif.frames.size() && gif.frames[k + 1].startMs <= at)
            ++k;
        SCOPED_TRACE("at " + std::to_string(at) + " ms, frame " + std::to_string(k));
        int lit = 0;
        for (int row = 0; row < matrixRows; ++row) {
            for (int column = 0; column < matrixColumns; ++column) {
                const Rgb expected = strip.at(ledCentreX(column), i * stripFrameHeight + ledCentreY(row));
                ASSERT_EQ(gif.led(gif.frames[k], column, row), expected) << column << "," << row;
                lit += expected != unlitColour ? 1 : 0;
            }
        }
        // Only moments with at least one lit LED count, so two matching blank displays do not
        // satisfy the final check.
        compared += lit > 0 ? 1 : 0;
    }
    EXPECT_GE(compared, 5) << "frames with text on them compared";
}

TEST(Animation, HeldMessageIsOneFrameAsTheSnapshot)
{
    TempFolder folder;
    runOnce(folder, {"--animation", folder / "show.gif", "--snapshot", folder / "snap.png"},
        textFrame("b\x1cZFF0000", "HELLO"));
    Gif gif;
    ASSERT_TRUE(readGif(folder / "show.gif", gif));
    Picture snapshot;
    ASSERT_TRUE(testing::readPng(folder / "snap.png", snapshot));
    // A held message, as sent here with mode b, gives exactly one frame.
    ASSERT_EQ(gif.frames.size(), 1u);
    for (int row = 0; row < matrixRows; ++row) {
        for (int column = 0; column < matrixColumns; ++column)
            ASSERT_EQ(gif.led(gif.frames[0], column, row), snapshot.led(column, row)) << column << "," << row;
    }
}

// A show far longer than the time bound (held pages, a frame or two each,
// so the test is quick): the GIF stops there and the log says so.
TEST(Animation, LongTurnIsCutAtTheTimeBound)
{
    TempFolder folder;
    std::string text;
    // Forty pages, each opened by ESC, space and mode b, so the show runs far longer than the time
    // bound.
    for (int i = 0; i < 40; ++i)
        text += "\x1b bPAGE " + std::to_string(i);
    const std::string output = runOnce(folder, {"--animation", folder / "show.gif"}, textFrame("b", text));
    Gif gif;
    ASSERT_TRUE(readGif(folder / "show.gif", gif));
    const long shown = gif.frames.back().startMs + gif.frames.back().delayMs;
    // Well past half the bound but at most 10 ms over it, one hundredth of a second being the
    // GIF's delay unit.
    EXPECT_GT(shown, maxAnimationMs / 2);
    EXPECT_LE(shown, maxAnimationMs + 10);
    EXPECT_TRUE(contains(output, "animation cut after ")) << output;
    EXPECT_TRUE(contains(output, " s of a 1")) << output;
}

// The frame bound, made small so the test stays quick in every build.
TEST(Animation, LongTurnIsCutAtTheFrameBound)
{
    TempFolder folder;
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    // Decoded in process, with no emulator or socket: the decoder writes straight into `memory`
    // and its log lines are discarded.
    decoder.feed(textFrame("a", std::string(200, 'W')));
    // A fixed clock, so the plan and the animation see the same moment.
    const std::time_t now = 1700000000;
    const ShowPlan plan(memory, now);
    std::vector<std::string> log;
    std::string error;
    // Twenty frames and the usual time bound; the test expects the 200 moving characters to run
    // past 20 frames, so the frame bound is what cuts.
    const AnimationLimits limits{20, maxAnimationMs};
    ASSERT_TRUE(writeShowAnimation(
        folder / "show.gif", plan, now, [&log](const std::string& line) { log.push_back(line); }, error, limits))
        << error;
    Gif gif;
    ASSERT_TRUE(readGif(folder / "show.gif", gif));
    EXPECT_EQ(gif.frames.size(), 20u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(contains(log[0], "animation cut after 20 frames")) << log[0];
}

// The LED at a position of the whole-text picture, by its row of text.
Rgb wholeLed(const Picture& picture, int textRow, int column, int row)
{
    // Text rows are stacked one below another, each matrixRows LEDs high: LED row 2 of text row 1
    // is LED row matrixRows + 2 of the picture.
    const int ledRow = textRow * matrixRows + row;
    return picture.at(wholeScale.margin + column * wholeScale.pitch + wholeScale.pitch / 2,
        wholeScale.margin + ledRow * wholeScale.pitch + wholeScale.pitch / 2);
}

TEST(WholeText, LongMessageInRowsItsStartAsTheSnapshot)
{
    TempFolder folder;
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "HELLO ";
    runOnce(folder, {"--snapshot-whole", folder / "whole.png", "--snapshot", folder / "snap.png"},
        textFrame("a\x1cZFF0000", text));
    Picture whole;
    ASSERT_TRUE(testing::readPng(folder / "whole.png", whole));
    Picture snapshot;
    ASSERT_TRUE(testing::readPng(folder / "snap.png", snapshot));
    // 180 characters of 6 columns: rows of 80 characters, 80 and 20.
    EXPECT_EQ(whole.width, wholeRowColumns * wholeScale.pitch + 2 * wholeScale.margin);
    // Three rows of text, each matrixRows LEDs high, plus the top and bottom margins.
    EXPECT_EQ(whole.height, 3 * matrixRows * wholeScale.pitch + 2 * wholeScale.margin);
    for (int row = 0; row < matrixRows; ++row) {
        for (int column = 0; column < matrixColumns; ++column)
            ASSERT_EQ(wholeLed(whole, 0, column, row), snapshot.led(column, row)) << column << "," << row;
    }
    // Each row starts where a character does: "HELLO " repeats every 36 columns, 80 characters a row.
    for (int row = 0; row < matrixRows; ++row) {
        for (int column = 0; column < 36; ++column) {
            // Text row 1 starts at character 80, column 80 * 6 = 480, and 480 % 36 = 12, so it
            // repeats row 0 from column 12; row 2 starts at column 960, and 960 % 36 = 24.
            EXPECT_EQ(wholeLed(whole, 1, column, row), wholeLed(whole, 0, (480 % 36) + column, row));
            EXPECT_EQ(wholeLed(whole, 2, column, row), wholeLed(whole, 0, (960 % 36) + column, row));
        }
    }
}

TEST(WholeText, TooLongIsCutAndSaid)
{
    TempFolder folder;
    const std::string output = runOnce(folder, {"--snapshot-whole", folder / "whole.png"},
        textFrame("a", std::string(static_cast<std::size_t>(80 * (maxWholeRows + 2)), 'X')));
    Picture whole;
    ASSERT_TRUE(testing::readPng(folder / "whole.png", whole));
    // Only maxWholeRows rows are drawn; the rest is dropped and logged.
    EXPECT_EQ(whole.height, maxWholeRows * matrixRows * wholeScale.pitch + 2 * wholeScale.margin);
    EXPECT_TRUE(contains(output, "whole text cut after")) << output;
}

} // namespace
} // namespace signemu
