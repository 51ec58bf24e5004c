// The 64-bit marqueon.exe under Wine, its report window given real key
// presses (XTEST, once the window has the focus) while the stand-in sign
// library holds the run inside a slow call; and bells on a machine without
// a sound device.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "screen_picture.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Process;
using test_support::ProcessOptions;
using test_support::ProcessResult;

namespace {

using Calls = std::vector<std::string>;
const Calls stoppedAfterFirstWrite{"open", "write"};
const Calls wholeRun{"open", "write", "write", "close"};

// The first word of each line.
Calls wordsOf(const fs::path& file)
{
    std::ifstream stream(file);
    Calls words;
    for (std::string line; std::getline(stream, line);) {
        words.push_back(line.substr(0, line.find(' ')));
    }
    return words;
}

long countOf(const Calls& calls, const std::string& call) { return std::count(calls.begin(), calls.end(), call); }

struct Geometry {
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& geometry)
{
    return out << geometry.width << "x" << geometry.height << "+" << geometry.x << "+" << geometry.y;
}

// A folder of its own for each test, with the Windows program and the
// complete stand-in library beside it.
class WindowsKeys : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("keys-") + test->test_suite_name() + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        root_ = fs::path(WINE_RUNS_FOLDER) / name;
        fs::remove_all(root_);
        fs::create_directories(root_);
        fs::copy_file(WINDOWS_EXECUTABLE, root_ / "marqueon.exe");
        fs::copy_file(fs::path(WINDOWS_SIGN_LIBRARIES) / "complete" / "betabriteusb.dll", root_ / "betabriteusb.dll");
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            fs::remove_all(root_);
        }
    }

    ProcessOptions marqueon(const std::string& text, const std::map<std::string, std::string>& settings) const
    {
        ProcessOptions options = wine_test::wineRun(root_ / "marqueon.exe", {text});
        options.environment["TEST_SIGN_LOG"] = wine_test::windowsPath(root_ / "calls.log");
        options.environment["TEST_SIGN_CALL_STARTED"] = wine_test::windowsPath(root_ / "started.log");
        for (const auto& [name, value] : settings) {
            options.environment[name] = value;
        }
        return options;
    }

    Calls calls() const { return wordsOf(root_ / "calls.log"); }
    Calls started() const { return wordsOf(root_ / "started.log"); }

    // Waits until the library has been entered for that call `count` times.
    bool waitForStart(const std::string& call, long count = 1) const
    {
        return waitForCount(&WindowsKeys::started, call, count);
    }

    // Waits until that call has returned `count` times.
    bool waitForReturn(const std::string& call, long count = 1) const
    {
        return waitForCount(&WindowsKeys::calls, call, count);
    }

    // Waits until the log read by `log` holds that call `count` times.
    bool waitForCount(Calls (WindowsKeys::*log)() const, const std::string& call, long count) const
    {
        for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
            if (countOf((this->*log)(), call) >= count) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    static std::string reportWindowOf(const Process& process)
    {
        for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
            std::istringstream found(wine_test::xdotool(
                {"search", "--all", "--onlyvisible", "--pid", std::to_string(process.pid()), "--name", "^Untitled$"}));
            std::string window;
            if (std::getline(found, window) && !window.empty()) {
                return window;
            }
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    // Wine takes keys from XTEST for the window that has the X focus; keys
    // sent to a window directly (XSendEvent) it may ignore.
    static void pressKeys(const std::string& window, const std::string& keys)
    {
        wine_test::xdotool({"windowfocus", "--sync", window});
        wine_test::xdotool({"key", keys});
    }

    static Geometry geometryOf(const std::string& window)
    {
        std::istringstream shell(wine_test::xdotool({"getwindowgeometry", "--shell", window}));
        Geometry geometry;
        for (std::string line; std::getline(shell, line);) {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            const std::string name = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (name == "X") {
                geometry.x = value;
            } else if (name == "Y") {
                geometry.y = value;
            } else if (name == "WIDTH") {
                geometry.width = value;
            } else if (name == "HEIGHT") {
                geometry.height = value;
            }
        }
        return geometry;
    }

    fs::path root_;
};

struct StopCase {
    const char* name;
    const char* keys;
};

void PrintTo(const StopCase& stopCase, std::ostream* out) { *out << stopCase.name; }

class WindowsKeysStop : public WindowsKeys, public testing::WithParamInterface<StopCase> {};

// The library call under way runs to its end, nothing after it runs, and
// the program ends as a run stopped at the window does.
TEST_P(WindowsKeysStop, EndsAfterTheWriteInProgressAndNothingLaterRuns)
{
    Process run(marqueon("Hello", {{"TEST_SIGN_WRITE_DELAY_MS", "3000"}}));
    ASSERT_TRUE(waitForStart("write"));
    const std::string window = reportWindowOf(run);
    ASSERT_FALSE(window.empty()) << "no window captioned Untitled";

    pressKeys(window, GetParam().keys);
    const ProcessResult result = run.wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(calls(), stoppedAfterFirstWrite);
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowsKeysStop,
    testing::Values(StopCase{"Break", "Break"}, StopCase{"CtrlPause", "ctrl+Pause"},
        StopCase{"CtrlScrollLock", "ctrl+Scroll_Lock"}),
    [](const auto& info) { return info.param.name; });

struct PauseCase {
    const char* name;
    const char* pauseKeys;
    const char* thenKeys;
    Calls expectedCalls;
};

void PrintTo(const PauseCase& pauseCase, std::ostream* out) { *out << pauseCase.name; }

class WindowsKeysPause : public WindowsKeys, public testing::WithParamInterface<PauseCase> {};

// Pressed during the first write, the run halts at the check after it and
// stays there, window and all, until another key.
TEST_P(WindowsKeysPause, HoldsTheRunAtItsNextCheckUntilAnotherKey)
{
    const PauseCase& pause = GetParam();
    Process run(marqueon("Hello", {{"TEST_SIGN_WRITE_DELAY_MS", "4000"}}));
    ASSERT_TRUE(waitForStart("write"));
    const std::string window = reportWindowOf(run);
    ASSERT_FALSE(window.empty()) << "no window captioned Untitled";

    pressKeys(window, pause.pauseKeys);
    ASSERT_TRUE(waitForReturn("write"));
    // Unpaused, the second write starts at once after the first.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(countOf(started(), "write"), 1) << "held after the first write";
    EXPECT_EQ(geometryOf(window).width, 640) << "still shown while held";

    pressKeys(window, pause.thenKeys);
    const ProcessResult result = run.wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(calls(), pause.expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowsKeysPause,
    testing::Values(PauseCase{"PauseThenAnyKey", "Pause", "a", wholeRun},
        PauseCase{"CtrlNumLockThenAnyKey", "ctrl+Num_Lock", "space", wholeRun},
        PauseCase{"PauseThenBreak", "Pause", "ctrl+Pause", stoppedAfterFirstWrite}),
    [](const auto& info) { return info.param.name; });

// Alt+Enter takes the window to the whole screen, without frame, and the
// next one brings it back where it was; the run goes on meanwhile.
TEST_F(WindowsKeys, AltEnterSwitchesToFullScreenAndBack)
{
    Process run(marqueon("Hello", {{"TEST_SIGN_WRITE_DELAY_MS", "5000"}}));
    ASSERT_TRUE(waitForStart("write"));
    const std::string window = reportWindowOf(run);
    ASSERT_FALSE(window.empty()) << "no window captioned Untitled";

    const Geometry windowed = geometryOf(window);
    ASSERT_EQ(windowed.width, 640);
    ASSERT_EQ(windowed.height, 400);
    std::istringstream screenSize(wine_test::xdotool({"getdisplaygeometry"}));
    Geometry screen{0, 0, 0, 0};
    screenSize >> screen.width >> screen.height;

    for (const Geometry& expected : {screen, windowed}) {
        pressKeys(window, "alt+Return");
        Geometry shown;
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            shown = geometryOf(window);
            if (shown == expected) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(shown, expected);
    }
    const ProcessResult result = run.wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(calls(), wholeRun);
}

// Wine here has no sound device: the tone cannot start, yet each bell still
// pauses the printing and the run finishes.
TEST_F(WindowsKeys, BellsWithoutASoundDevicePauseAndTheRunFinishes)
{
    const auto startedAt = std::chrono::steady_clock::now();
    const ProcessResult result = test_support::runProcess(marqueon("Ring\a\a\a\aRing", {}));
    const auto took = std::chrono::steady_clock::now() - startedAt;

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(calls(), wholeRun);
    // The bells print nothing on the terminal copy.
    EXPECT_NE(result.out.find("Display Text = RingRing\n"), std::string::npos) << result.out;
    // Four bells on the "Display Text = " line and four in the raw text
    // frame, 250 ms each.
    EXPECT_GE(took, 8 * 250ms);
}

// A line of many bells: the window keeps answering its keys during the
// pauses, and once Break is pressed the rest of the line prints without
// them and the run ends before the link is opened.
TEST_F(WindowsKeys, BreakDuringBellPausesTakesEffectAtOnce)
{
    // 200 bells: 50 s of pauses on the "Display Text = " line alone.
    Process run(marqueon("Bells" + std::string(200, '\a'), {}));
    const std::string window = reportWindowOf(run);
    ASSERT_FALSE(window.empty()) << "no window captioned Untitled";

    const std::string shownRow = "Display Text = Bells" + std::string(60, ' ');
    bool shown = false;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !shown && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        wine_test::xdotool({"windowraise", window});
        test_support::ProcessOptions capture;
        capture.environment["DISPLAY"] = wine_test::session().display;
        capture.arguments = {"/usr/bin/xwd", "-silent", "-id", window, "-out", (root_ / "window.xwd").string()};
        test_support::runProcess(capture);
        capture.arguments = {"/usr/bin/convert", "xwd:" + (root_ / "window.xwd").string(), "-depth", "8",
            "rgb:" + (root_ / "window.rgb").string()};
        test_support::runProcess(capture);
        std::ifstream file(root_ / "window.rgb", std::ios::binary);
        std::vector<console::Rgb> picture;
        for (char rgb[3]; file.read(rgb, 3);) {
            picture.push_back({static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                static_cast<std::uint8_t>(rgb[2])});
        }
        if (picture.size() == 640u * 400u) {
            const auto rows = window_test::cellsOf(picture);
            shown = std::find(rows.begin(), rows.end(), shownRow) != rows.end();
        }
    }
    ASSERT_TRUE(shown) << "the window was not drawn during the bell pauses";

    const auto stopAt = std::chrono::steady_clock::now();
    pressKeys(window, "ctrl+Pause");
    const ProcessResult result = run.wait();
    const auto took = std::chrono::steady_clock::now() - stopAt;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    // Far under the ~45 s of pauses left on the line.
    EXPECT_LT(took, 20s);
    EXPECT_EQ(calls(), Calls{}) << "the run stopped before opening the link";
}

} // namespace
