// The real program with its report in a window on a private X server, the
// stand-in sign library holding it inside a slow write (or a write held until
// the test lets it go on) while real key presses, a close request, a signal
// or the loss of the display arrive.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "file_content.h"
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

// The first word of each line: the calls of the test library's logs.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string line; std::getline(stream, line);) {
        words.push_back(line.substr(0, line.find(' ')));
    }
    return words;
}

std::vector<std::string> linesOf(const fs::path& file) { return wordsOf(test_support::contentOf(file)); }

// Waits until `count` calls of the given kind are in the log (started.log:
// begun; calls.log: returned).
bool waitForCalls(const fs::path& log, const std::string& call, std::size_t count,
    std::chrono::milliseconds timeout = std::chrono::seconds(15))
{
    return test_support::waitForContent(
        log,
        [&](const std::string& text) {
            const auto words = wordsOf(text);
            return static_cast<std::size_t>(std::count(words.begin(), words.end(), call)) >= count;
        },
        timeout);
}

using Calls = std::vector<std::string>;
const Calls stoppedAfterFirstWrite{"open", "write"};
const Calls wholeRun{"open", "write", "write", "close"};

class WindowRun : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("window-run-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(MARQUEON_EXECUTABLE, folder_ / "marqueon");
        // The program's window module goes where the program is, as installed.
        fs::copy_file(WINDOW_MODULE, folder_ / fs::path(WINDOW_MODULE).filename());
        fs::copy_file(fs::path(TEST_SIGN_LIBRARY_FOLDER) / "libbetabriteusb.so", folder_ / "libbetabriteusb.so");
    }
    void TearDown() override { fs::remove_all(folder_); }

    ProcessOptions marqueon(const VirtualDisplay* display, int writeDelayMs) const
    {
        ProcessOptions options;
        options.arguments = {(folder_ / "marqueon").string(), "Hello"};
        options.environment["DISPLAY"] = display ? std::optional(display->name()) : std::nullopt;
        options.environment["WAYLAND_DISPLAY"] = std::nullopt;
        options.environment["LD_LIBRARY_PATH"] = TEST_SIGN_LIBRARY_FOLDER;
        options.environment["SDL_AUDIODRIVER"] = "dummy";
        options.environment["TEST_SIGN_LOG"] = (folder_ / "calls.log").string();
        options.environment["TEST_SIGN_CALL_STARTED"] = (folder_ / "started.log").string();
        options.environment["TEST_SIGN_WRITE_DELAY_MS"] = std::to_string(writeDelayMs);
        options.timeout = 30s;
        return options;
    }

    // Waits until the program is inside the library's first write.
    bool waitForFirstWrite() const { return waitForCalls(folder_ / "started.log", "write", 1); }

    Calls calls() const { return linesOf(folder_ / "calls.log"); }

    fs::path folder_;
};

// A bell byte on a machine without sound: the tone is skipped and the sound
// library's complaints about the missing device stay off standard error.
TEST_F(WindowRun, BellWithoutASoundDeviceLeavesStandardErrorQuiet)
{
    VirtualDisplay display;
    ProcessOptions options = marqueon(&display, 0);
    options.arguments = {(folder_ / "marqueon").string(), "Ring\aRing"};
    options.environment["SDL_AUDIODRIVER"] = "alsa";
    // No such device even where the machine has sound.
    options.environment["ALSA_CARD"] = "NoSuchCard";
    const auto result = test_support::runProcess(options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(calls(), wholeRun);
}

struct StopCase {
    const char* name;
    std::string keys;  // pressed in the window, or
    bool closeRequest; // the window manager's close button, or
    int signalNumber;  // a signal
    int expectedExitStatus;
};

void PrintTo(const StopCase& stopCase, std::ostream* out) { *out << stopCase.name; }

class WindowRunStop : public WindowRun, public testing::WithParamInterface<StopCase> {};

TEST_P(WindowRunStop, EndsAfterTheWriteInProgressAndNothingLaterRuns)
{
    const StopCase& stop = GetParam();
    VirtualDisplay display;
    Process run(marqueon(&display, 1500));
    const unsigned long window = display.waitForReportWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitForFirstWrite());

    if (!stop.keys.empty()) {
        display.focus(window);
        display.pressKeys(stop.keys);
    } else if (stop.closeRequest) {
        display.run({SEND_CLOSE_REQUEST, std::to_string(window)});
    } else {
        run.sendSignal(stop.signalNumber);
    }
    const auto result = run.wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, stop.expectedExitStatus);
    EXPECT_EQ(calls(), stoppedAfterFirstWrite);
    // Standard output is a pipe here: it has the report up to the stop.
    EXPECT_NE(result.out.find("string built.  write string to sign\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("string write complete"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowRunStop,
    testing::Values(StopCase{"Break", "ctrl+Pause", false, 0, 0},
        StopCase{"CtrlScrollLock", "ctrl+Scroll_Lock", false, 0, 0}, StopCase{"CloseButton", "", true, 0, 0},
        StopCase{"Interrupt", "", false, SIGINT, 128 + SIGINT},
        StopCase{"Terminate", "", false, SIGTERM, 128 + SIGTERM}));

struct PauseCase {
    const char* name;
    std::string pauseKeys;
    std::string thenKeys;
    Calls expectedCalls;
};

void PrintTo(const PauseCase& pauseCase, std::ostream* out) { *out << pauseCase.name; }

class WindowRunPause : public WindowRun, public testing::WithParamInterface<PauseCase> {};

// The key is pressed while the first write is held by the test, which lets
// the write end once the window has taken the key (it answers a ping sent
// after it); the run must then stay at its next check.
TEST_P(WindowRunPause, HoldsTheRunAtItsNextCheckUntilAnotherKey)
{
    const PauseCase& pause = GetParam();
    VirtualDisplay display;
    const ReleaseFifo release;
    ProcessOptions options = marqueon(&display, 0);
    options.environment["TEST_SIGN_CALL_RELEASE"] = release.path().string();
    release.release(); // the open
    Process run(options);
    const unsigned long window = display.waitForReportWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitForFirstWrite());
    display.focus(window);
    display.pressKeys(pause.pauseKeys);
    ASSERT_EQ(display.run({PING_WINDOW, std::to_string(window)}).exitStatus, 0) << "the window did not answer";

    // The first write ends, and every later call would go through at once.
    release.release(3);
    ASSERT_TRUE(waitForCalls(folder_ / "calls.log", "write", 1));
    // Unpaused, the second write would start within milliseconds.
    EXPECT_FALSE(waitForCalls(folder_ / "started.log", "write", 2, 1s)) << "held after the first write";
    EXPECT_EQ(calls(), stoppedAfterFirstWrite) << "held after the first write";
    EXPECT_EQ(display.windowSize(window).width, 640) << "still shown while held";

    display.pressKeys(pause.thenKeys);
    const auto result = run.wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(calls(), pause.expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowRunPause,
    testing::Values(PauseCase{"PauseThenAnyKey", "Pause", "a", wholeRun},
        PauseCase{"CtrlNumLockThenAnyKey", "ctrl+Num_Lock", "space", wholeRun},
        PauseCase{"PauseThenBreak", "Pause", "ctrl+Pause", stoppedAfterFirstWrite}));

TEST_F(WindowRun, ShowsTheReportLinesAsGlyphsOnTheTextScreen)
{
    VirtualDisplay display;
    const ReleaseFifo release;
    ProcessOptions options = marqueon(&display, 0);
    options.environment["TEST_SIGN_CALL_RELEASE"] = release.path().string();
    release.release(); // the open
    Process run(options);
    const unsigned long window = display.waitForReportWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitForFirstWrite());

    const std::string memoryFrame = std::string(5, ' ')
        + "\x01"
          "Z00"
          "\x02"
          "E$AAU07D0FFFF"
          "\x04"
        + std::string(56, ' ');
    const std::string displayColor = "Display Color =  Z40FFFF" + std::string(56, ' ');
    // The lines printed before the write show once the window has drawn them;
    // the write is held until the test is done, so nothing later comes meanwhile.
    std::vector<console::Rgb> shot;
    std::vector<std::string> rows;
    auto shows = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        shot = display.screenshot(window, display.windowSize(window));
        ASSERT_EQ(shot.size(), 640u * 400u);
        rows = window_test::cellsOf(shot);
        if (shows(memoryFrame) && shows(displayColor)) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(window_test::onlyGreyAndBlack(shot));
    EXPECT_TRUE(shows(memoryFrame));
    EXPECT_TRUE(shows(displayColor));
    EXPECT_EQ(rows[24], std::string(80, ' '));
    run.sendSignal(SIGTERM);
    release.release();
    run.wait();
}

// The calls of a whole run, in their order.
const Calls callOrder{"open", "write", "write", "close"};

struct LossPoint {
    const char* name;
    const char* call;                    // the display is lost while the program is inside the
    std::size_t count;                   // count-th call of this kind, held there by the test,
    std::chrono::milliseconds goesOnFor; // which then lets it go on for this long
    bool lastLinesOnTerminal;            // lost before the last report lines were printed
};

void PrintTo(const LossPoint& point, std::ostream* out) { *out << point.name; }

// How many calls of the run come before the given one.
std::size_t callsBefore(const LossPoint& point)
{
    std::size_t seen = 0;
    for (std::size_t index = 0; index < callOrder.size(); ++index) {
        if (callOrder[index] == point.call && ++seen == point.count) {
            return index;
        }
    }
    return callOrder.size();
}

class WindowRunDisplayLoss : public WindowRun, public testing::WithParamInterface<LossPoint> {};

// The X server dies (killed, a remote session dropped) at some point of a
// slow run. That is no stop: the call in progress finishes, every later step
// runs, the report goes on on standard output, and the run ends with its own
// status, not Xlib's 1. The test library holds the chosen call until the
// display is gone, then lets it end, at once or a while later.
TEST_P(WindowRunDisplayLoss, RunCompletesWithItsOwnStatus)
{
    const LossPoint& point = GetParam();
    const std::size_t before = callsBefore(point);
    ASSERT_LT(before, callOrder.size());
    for (const bool longMessage : {false, true}) {
        SCOPED_TRACE(longMessage ? "long message" : "short message");
        fs::remove(folder_ / "calls.log");
        fs::remove(folder_ / "started.log");
        VirtualDisplay display;
        const ReleaseFifo release;
        ProcessOptions options = marqueon(&display, 0);
        options.environment["TEST_SIGN_CALL_RELEASE"] = release.path().string();
        if (longMessage) {
            options.arguments.back() = std::string(1800, 'L');
        }
        release.release(static_cast<int>(before));
        Process run(options);
        ASSERT_NE(display.waitForReportWindow(), 0u);
        ASSERT_TRUE(waitForCalls(folder_ / "started.log", point.call, point.count));
        display.killServer();
        // Where the loss fell: inside the call, which had not returned.
        const Calls returned(callOrder.begin(), callOrder.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(calls(), returned) << "the display was not lost inside the call";
        std::this_thread::sleep_for(point.goesOnFor);
        release.release(static_cast<int>(callOrder.size() - before));

        const auto result = run.wait();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.termSignal, 0);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(calls(), wholeRun);
        if (point.lastLinesOnTerminal) {
            EXPECT_NE(result.out.find("Close USBBulk Device\n"), std::string::npos) << result.out;
        }
        // Standard output, a pipe, had the report from the start: the loss
        // of the window adds no second copy of any line.
        ProcessOptions headless = marqueon(nullptr, 0);
        headless.arguments = options.arguments;
        EXPECT_EQ(result.out, test_support::runProcess(headless).out);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, WindowRunDisplayLoss,
    testing::Values(LossPoint{"DuringOpen", "open", 1, 300ms, true},
        LossPoint{"DuringFirstWrite", "write", 1, 300ms, true}, LossPoint{"LateInFirstWrite", "write", 1, 0ms, true},
        LossPoint{"DuringSecondWrite", "write", 2, 300ms, true}, LossPoint{"AtClose", "close", 1, 0ms, false}),
    [](const auto& info) { return info.param.name; });

// A line of many bells: each pauses the printing, but the window keeps
// drawing and answering, and once a stop is asked for the rest of the line
// prints without its pauses.
struct BellStopCase {
    const char* name;
    std::string keys;
    bool closeRequest;
    int signalNumber;
    int expectedExitStatus;
};

void PrintTo(const BellStopCase& stopCase, std::ostream* out) { *out << stopCase.name; }

class WindowRunBells : public WindowRun, public testing::WithParamInterface<BellStopCase> {};

TEST_P(WindowRunBells, StopDuringBellPausesTakesEffectAtOnce)
{
    const BellStopCase& stop = GetParam();
    VirtualDisplay display;
    ProcessOptions options = marqueon(&display, 0);
    // 200 bells: 50 s of pauses on the "Display Text = " line alone.
    options.arguments.back() = "Bells" + std::string(200, '\x07');
    Process run(options);
    const unsigned long window = display.waitForReportWindow();
    ASSERT_NE(window, 0u);

    // Inside the bells, the window shows the start of the line.
    const std::string shownRow = "Display Text = Bells" + std::string(60, ' ');
    bool shown = false;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         !shown && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        const auto rows = window_test::cellsOf(display.screenshot(window, display.windowSize(window)));
        shown = std::find(rows.begin(), rows.end(), shownRow) != rows.end();
    }
    ASSERT_TRUE(shown) << "the window was not drawn during the bell pauses";

    const auto stopAt = std::chrono::steady_clock::now();
    if (!stop.keys.empty()) {
        display.focus(window);
        display.pressKeys(stop.keys);
    } else if (stop.closeRequest) {
        display.run({SEND_CLOSE_REQUEST, std::to_string(window)});
    } else {
        run.sendSignal(stop.signalNumber);
    }
    const auto result = run.wait();
    const auto took = std::chrono::steady_clock::now() - stopAt;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, stop.expectedExitStatus);
    // Well under the ~45 s of pauses left; about a quarter of a second when
    // the machine is not loaded.
    EXPECT_LT(took, 5s);
    EXPECT_EQ(calls(), Calls{}) << "the run stopped before opening the link";
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowRunBells,
    testing::Values(BellStopCase{"Break", "ctrl+Pause", false, 0, 0}, BellStopCase{"CloseButton", "", true, 0, 0},
        BellStopCase{"Terminate", "", false, SIGTERM, 128 + SIGTERM}),
    [](const auto& info) { return info.param.name; });

// A script that runs the program on a desktop and reads its standard output
// (a pipe or a file) gets the report there while the window shows it, byte
// for byte as a run without a window writes it, in the locale's form.
TEST_F(WindowRun, RedirectedOutputGetsTheReportAsAHeadlessRunWritesIt)
{
    const std::string message = std::string("Caf\xC3\xA9 \x1B[31mred\t\x01") + std::string(100, 'x');
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        ProcessOptions headless = marqueon(nullptr, 0);
        headless.arguments.back() = message;
        headless.environment["LC_ALL"] = locale;
        const auto expected = test_support::runProcess(headless);
        ASSERT_EQ(expected.exitStatus, 0);
        ASSERT_NE(expected.out.find("Close USBBulk Device\n\n"), std::string::npos);

        VirtualDisplay display;
        ProcessOptions windowed = marqueon(&display, 0);
        windowed.arguments.back() = message;
        windowed.environment["LC_ALL"] = locale;
        // The window is there all along: the run holds in its first write until it is found.
        windowed.environment["TEST_SIGN_WRITE_DELAY_MS"] = "300";
        Process piped(windowed);
        ASSERT_NE(display.waitForReportWindow(), 0u) << "a window was shown";
        const auto throughPipe = piped.wait();
        EXPECT_EQ(throughPipe.exitStatus, 0);
        EXPECT_EQ(throughPipe.out, expected.out);

        // The same into a file, as `marqueon ... > report.txt` does.
        const fs::path report = folder_ / "report.txt";
        ProcessOptions toFile = windowed;
        toFile.arguments = {
            "/bin/sh", "-c", "exec \"$0\" \"$1\" > \"$2\"", (folder_ / "marqueon").string(), message, report.string()};
        Process filed(toFile);
        ASSERT_NE(display.waitForReportWindow(), 0u) << "a window was shown";
        const auto intoFile = filed.wait();
        EXPECT_EQ(intoFile.exitStatus, 0);
        std::ifstream stream(report, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), expected.out);
    }
}

// A Wayland display named where its socket cannot be found (no
// XDG_RUNTIME_DIR, as under su): nothing of the Wayland library's complaint
// reaches standard error, and the window shows on X11 where there is one,
// else the report goes to the terminal.
TEST_F(WindowRun, UnreachableWaylandLeavesStandardErrorQuiet)
{
    for (const bool withX11 : {false, true}) {
        SCOPED_TRACE(withX11 ? "X11 there too" : "Wayland alone");
        std::optional<VirtualDisplay> display;
        if (withX11) {
            display.emplace();
        }
        ProcessOptions options = marqueon(display ? &*display : nullptr, withX11 ? 300 : 0);
        options.environment["WAYLAND_DISPLAY"] = "wayland-0";
        options.environment["XDG_RUNTIME_DIR"] = std::nullopt;
        Process run(options);
        if (withX11) {
            EXPECT_NE(display->waitForReportWindow(), 0u) << "the window shows on X11";
        }
        const auto result = run.wait();
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find("Close USBBulk Device\n"), std::string::npos) << result.out;
    }
}

TEST_F(WindowRun, GoesToTheTerminalWhenNoDisplayIsNamed)
{
    const auto result = test_support::runProcess(marqueon(nullptr, 0));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("Display Color = "), std::string::npos);
    EXPECT_EQ(calls(), wholeRun);
}

} // namespace
