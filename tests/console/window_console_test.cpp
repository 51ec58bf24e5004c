// The report window itself, shown on a private X server: its size, caption
// and pixels, full screen, the bell's tone and the exit statuses. A stand-in
// program (window_console_driver) prints the lines and holds the run until
// the test is done with the window.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "file_events.h"
#include "process.h"
#include "release_fifo.h"
#include "screen_picture.h"
#include "virtual_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Process;
using test_support::ProcessOptions;
using test_support::ReleaseFifo;
using window_test::VirtualDisplay;

namespace {

ProcessOptions driverRun(const VirtualDisplay& display, std::vector<std::string> arguments)
{
    ProcessOptions options;
    options.arguments = {WINDOW_CONSOLE_DRIVER};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment["DISPLAY"] = display.name();
    options.environment["WAYLAND_DISPLAY"] = std::nullopt;
    options.environment["SDL_AUDIODRIVER"] = "dummy";
    options.timeout = 30s;
    return options;
}

// Holds the run until the test lets it go on (at most 20 s).
std::vector<std::string> heldUntil(const ReleaseFifo& release, std::vector<std::string> lines)
{
    std::vector<std::string> arguments{"--hold-ms", "20000", "--release", release.path().string()};
    arguments.insert(arguments.end(), lines.begin(), lines.end());
    return arguments;
}

const std::string displayColorLine = "Display Color = \\x1cZ40FFFF";
const std::string memoryFrameLine = "\\x00\\x00\\x00\\x00\\x00\\x01Z00\\x02E$AAU07D0FFFF\\x04";

TEST(ReportWindow, Is640x400CaptionedUntitledAndShowsTheTextScreenThroughTheFont)
{
    VirtualDisplay display;
    const ReleaseFifo release;
    Process driver(driverRun(display, heldUntil(release, {"first line", displayColorLine, memoryFrameLine})));

    const unsigned long window = display.waitForReportWindow();
    ASSERT_NE(window, 0u) << "no visible window captioned exactly \"Untitled\"";
    const auto size = display.windowSize(window);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 400);

    console::TextScreen expected;
    expected.printLine(ByteString("first line"));
    expected.printLine(ByteString("Display Color = \x1cZ40FFFF"));
    expected.printLine(ByteString(std::string_view("\0\0\0\0\0\x01Z00\x02"
                                                   "E$AAU07D0FFFF\x04",
        24)));
    const auto expectedPicture = window_test::pictureOf(expected);

    std::vector<console::Rgb> shot;
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        shot = display.screenshot(window, size);
        if (shot == expectedPicture) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(shot.size(), expectedPicture.size());
    std::size_t firstDifference = 0;
    while (firstDifference < shot.size() && shot[firstDifference] == expectedPicture[firstDifference]) {
        ++firstDifference;
    }
    EXPECT_EQ(firstDifference, shot.size()) << "first differing pixel; first rows read back:\n"
                                            << window_test::cellsOf(shot)[0] << "\n"
                                            << window_test::cellsOf(shot)[1] << "\n"
                                            << window_test::cellsOf(shot)[2];
    EXPECT_TRUE(window_test::onlyGreyAndBlack(shot));

    // Stopped inside its action, which the test then lets end.
    driver.sendSignal(SIGTERM);
    release.release();
    const auto result = driver.wait();
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
}

// The picture drawn here by hand, not by the renderer under test: block
// characters whose shapes are fixed by their meaning (full block, upper and
// lower half, left and right half), placed by the cursor rules: 0x1C skips a
// cell, a tab goes to column 9, a line of 81 wraps its last character.
TEST(ReportWindow, BlocksLandInTheirCellsPixelForPixel)
{
    // The third line: 80 full blocks, then a lower half on the next row.
    std::string wrapped;
    for (int column = 1; column <= 80; ++column) {
        wrapped += "\\xdb";
    }
    wrapped += "\\xdc";
    VirtualDisplay display;
    const ReleaseFifo release;
    Process driver(driverRun(display, heldUntil(release, {"\\xdb\\x1c\\xdc\\xdf", "\t\\xdd\\xde", wrapped})));

    constexpr console::Rgb grey{0xAA, 0xAA, 0xAA};
    std::vector<console::Rgb> expected(640 * 400, console::Rgb{0, 0, 0});
    // Lights the pixels [left, right) x [top, bottom) of a cell (rows and columns from 1).
    auto light = [&](int row, int column, int left, int right, int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                expected[static_cast<std::size_t>(((row - 1) * 16 + y) * 640 + (column - 1) * 8 + x)] = grey;
            }
        }
    };
    light(1, 1, 0, 8, 0, 16); // full block; column 2 skipped
    light(1, 3, 0, 8, 8, 16); // lower half
    light(1, 4, 0, 8, 0, 8);  // upper half
    light(2, 9, 0, 4, 0, 16); // left half, at the first tab stop
    light(2, 10, 4, 8, 0, 16);
    for (int column = 1; column <= 80; ++column) {
        light(3, column, 0, 8, 0, 16);
    }
    light(4, 1, 0, 8, 8, 16);

    const unsigned long window = display.waitForReportWindow();
    ASSERT_NE(window, 0u);
    std::vector<console::Rgb> shot;
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        shot = display.screenshot(window, display.windowSize(window));
        if (shot == expected) {
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(shot.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < shot.size(); ++i) {
        differing += shot[i] == expected[i] ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u) << "pixels differ; rows read back:\n"
                             << window_test::cellsOf(shot)[0] << "\n"
                             << window_test::cellsOf(shot)[1] << "\n"
                             << window_test::cellsOf(shot)[2] << "\n"
                             << window_test::cellsOf(shot)[3];
    driver.sendSignal(SIGTERM);
    release.release();
    EXPECT_EQ(driver.wait().exitStatus, 128 + SIGTERM);
}

TEST(ReportWindow, AltEnterSwitchesToFullScreenAndBack)
{
    VirtualDisplay display(/*withWindowManager=*/true);
    const ReleaseFifo release;
    Process driver(driverRun(display, heldUntil(release, {"full screen"})));
    const unsigned long window = display.waitForReportWindow();
    ASSERT_NE(window, 0u);
    display.focus(window);

    const struct {
        int width;
        int height;
    } expectedSizes[] = {{1024, 768}, {640, 400}, {1024, 768}};
    for (const auto& expected : expectedSizes) {
        // The window manager may move the focus while the window changes size.
        display.focus(window);
        display.pressKeys("alt+Return");
        VirtualDisplay::Size size{};
        for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
            size = display.windowSize(window);
            if (size.width == expected.width && size.height == expected.height) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(size.width, expected.width);
        EXPECT_EQ(size.height, expected.height);
    }
    driver.sendSignal(SIGINT);
    release.release();
    EXPECT_EQ(driver.wait().exitStatus, 128 + SIGINT);
}

struct EndCase {
    const char* name;
    std::string status; // what the run ends with
    int signalNumber;   // sent once the window shows, 0 for none
    int expectedExitStatus;
};

void PrintTo(const EndCase& endCase, std::ostream* out) { *out << endCase.name; }

class ReportWindowEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ReportWindowEnd, EndsTheProcessWithTheRunsStatusAfterTheActionInProgress)
{
    const EndCase& endCase = GetParam();
    VirtualDisplay display;
    const fs::path holdStarted = fs::temp_directory_path() / ("hold-started-" + std::to_string(getpid()));
    fs::remove(holdStarted);
    Process driver(driverRun(
        display, {"--hold-ms", "1500", "--hold-started", holdStarted.string(), "--status", endCase.status, "line"}));
    ASSERT_NE(display.waitForReportWindow(), 0u);
    if (endCase.signalNumber != 0) {
        // The window is up before the run starts: stop it once it is inside its action.
        ASSERT_TRUE(test_support::waitForFile(holdStarted, 10s)) << "the run never reached its action";
        driver.sendSignal(endCase.signalNumber);
    }
    const auto result = driver.wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, endCase.expectedExitStatus);
    // Standard output is a pipe: the report's one line is copied there.
    EXPECT_EQ(result.out, "line\naction finished\n") << "the action in progress always runs to its end";
    EXPECT_EQ(display.run({"xdotool", "search", "--name", "^Untitled$"}).out, "") << "the window is gone";
    fs::remove(holdStarted);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ReportWindowEnd,
    testing::Values(EndCase{"Sent", "0", 0, 0}, EndCase{"OpenFailed", "1", 0, 1}, EndCase{"CriticalError", "2", 0, 2},
        EndCase{"Interrupt", "1", SIGINT, 128 + SIGINT}, EndCase{"Terminate", "0", SIGTERM, 128 + SIGTERM}));

// Finds the tone in 16-bit mono samples: where it starts and ends, and its
// frequency from the zero crossings in between.
struct ToneFound {
    double seconds = 0;
    double frequency = 0;
};

ToneFound findTone(const std::vector<std::int16_t>& samples, int sampleRate)
{
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 100) {
            first = std::min(first, i);
            last = i;
        }
    }
    ToneFound found;
    if (first >= last) {
        return found;
    }
    int upwardCrossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (upwardCrossings == 0) {
                firstCrossing = i;
            }
            lastCrossing = i;
            ++upwardCrossings;
        }
    }
    found.seconds = static_cast<double>(last - first + 1) / sampleRate;
    if (upwardCrossings > 1) {
        found.frequency = (upwardCrossings - 1) * static_cast<double>(sampleRate)
            / static_cast<double>(lastCrossing - firstCrossing);
    }
    return found;
}

TEST(ReportWindowBell, SoundsA783HzToneForAFifthOfASecond)
{
    VirtualDisplay display;
    const fs::path audioFile = fs::temp_directory_path() / ("bell-" + std::to_string(getpid()) + ".raw");
    auto options = driverRun(display, {"--hold-ms", "1200", "bell\\x07"});
    options.environment["SDL_AUDIODRIVER"] = "disk";
    options.environment["SDL_DISKAUDIOFILE"] = audioFile.string();
    const auto result = test_support::runProcess(options);
    EXPECT_EQ(result.exitStatus, 0);

    std::ifstream file(audioFile, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
        samples.push_back(sample);
    }
    fs::remove(audioFile);
    // The device may have been opened in stereo: then each sample comes twice.
    bool stereo = samples.size() % 2 == 0;
    for (std::size_t i = 0; stereo && i + 1 < samples.size(); i += 2) {
        stereo = samples[i] == samples[i + 1];
    }
    if (stereo) {
        std::vector<std::int16_t> left;
        for (std::size_t i = 0; i < samples.size(); i += 2) {
            left.push_back(samples[i]);
        }
        samples = left;
    }
    const ToneFound tone = findTone(samples, 44100);
    EXPECT_NEAR(tone.frequency, 783.99, 2.0);
    EXPECT_NEAR(tone.seconds, 0.2, 0.005);
}

TEST(ReportWindowBell, WithoutASoundDeviceTheRunGoesOn)
{
    VirtualDisplay display;
    auto options = driverRun(display, {"--hold-ms", "0", "bell\\x07\\x07"});
    options.environment["SDL_AUDIODRIVER"] = "no-such-driver";
    const auto result = test_support::runProcess(options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "bell\naction finished\n") << "a bell shows nothing on the terminal";
}

} // namespace
