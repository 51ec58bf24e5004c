// The window a person sees: the real program under Xvfb, screenshots taken
// with xwd, and real key presses from xdotool.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "emulator_process.h"
#include "led_picture.h"
#include "xvfb_server.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::Picture;
using testing::TempFolder;
using testing::XvfbServer;

// ImageMagick by its full path: the converter, whatever else PATH may offer.
constexpr const char* convertTool = "/usr/bin/convert";

std::string textFrame(char mode, const std::string& text)
{
    return "\0\0\0\0\0\x01Z00\x02"
           "E$AAU07D0FFFF\x04"
           "\0\0\0\0\0\x01Z00\x02"
           "AA\x1b "s
        + mode
        + "\x1c"
          "Z40FFFF"
        + text + "\x04";
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
        // In sanitizer builds: the X and SDL driver modules are unloaded before exit,
        // leaving allocations no one can attribute; our own code's leaks show in the headless tests.
        emulator_
            = std::make_unique<EmulatorProcess>(std::vector<std::string>{"--socket", socket_}, folder_ / "out.txt",
                std::vector<std::string>{
                    "DISPLAY=" + xvfb_.display(), "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_TRUE(emulator_->waitUntilListening()) << emulator_->output();
        window_ = runOnDisplay("xdotool search --sync --name \"Emulated sign\" | head -n 1");
        while (!window_.empty() && window_.back() == '\n')
            window_.pop_back();
        ASSERT_FALSE(window_.empty()) << "no window titled 'Emulated sign'";
    }

    std::string runOnDisplay(const std::string& command) const
    {
        return testing::runOnDisplay(xvfb_.display(), command);
    }

    Picture screenshot(const std::string& name) const
    {
        const std::string png = folder_ / name;
        runOnDisplay("xwd -silent -id " + window_ + " | " + convertTool + " xwd:- png:" + png);
        Picture picture;
        EXPECT_TRUE(testing::readPng(png, picture)) << "screenshot failed: " << png;
        return picture;
    }

    // The leftmost lit column, or -1 when the matrix is dark.
    int leftmostLit(const Picture& picture) const
    {
        const auto lit = testing::litColumns(picture);
        return lit.empty() ? -1 : lit.begin()->first;
    }

    TempFolder folder_;
    XvfbServer xvfb_;
    std::string socket_ = folder_ / "sign.sock";
    std::unique_ptr<EmulatorProcess> emulator_;
    std::string window_;
};

TEST_F(WindowTest, CaptionSaysItIsAnEmulatedSign)
{
    EXPECT_NE(runOnDisplay("xdotool getwindowname " + window_).find("Emulated sign"), std::string::npos);
}

TEST_F(WindowTest, HeldTextIsDrawnInItsColumnsAndColour)
{
    ASSERT_TRUE(testing::sendToSign(socket_, textFrame('b', "HELLO")));
    const auto expected = testing::helloColumns("#40FFFF");
    auto lit = testing::litColumns(screenshot("hold.png"));
    for (int attempt = 0; attempt < 50 && lit != expected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lit = testing::litColumns(screenshot("hold.png"));
    }
    EXPECT_EQ(lit, expected);
}

TEST_F(WindowTest, RotatingTextMovesRightToLeft)
{
    ASSERT_TRUE(testing::sendToSign(socket_, textFrame('a', "HI")));
    bool movedLeft = false;
    for (int attempt = 0; attempt < 10 && !movedLeft; ++attempt) {
        const int before = leftmostLit(screenshot("rotate1.png"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int after = leftmostLit(screenshot("rotate2.png"));
        // A wrap-around between the two shots, or a dark moment, just takes another pair.
        movedLeft = before > 0 && after >= 0 && after < before;
    }
    EXPECT_TRUE(movedLeft) << "text never moved to the left";
}

// Slide, no pause, only a string the sign does not hold: a turn that shows
// nothing. The window stays up and dark, and the sign ends as asked.
TEST_F(WindowTest, PageThatShowsNothingLeavesTheWindowDarkAndUp)
{
    ASSERT_TRUE(testing::sendToSign(socket_,
        "\0\0\0\0\0\x01Z00\x02"
        "AA\x1b n5\x09\x10X\x04"s));
    for (int attempt = 0; attempt < 100 && emulator_->output().find("text file A") == std::string::npos; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Long enough for a few frames at the window's pace.
    EXPECT_FALSE(emulator_->waitForExit(std::chrono::milliseconds(500))) << emulator_->output();
    EXPECT_TRUE(testing::litColumns(screenshot("blank.png")).empty());
    ::kill(emulator_->pid(), SIGTERM);
    EXPECT_EQ(emulator_->waitForExit(), 0) << emulator_->output();
}

TEST_F(WindowTest, PressingQClosesTheWindowAndTheSign)
{
    runOnDisplay("xdotool windowfocus --sync " + window_ + " key q");
    EXPECT_EQ(emulator_->waitForExit(), 0) << emulator_->output();
    EXPECT_NE(emulator_->output().find("window closed"), std::string::npos) << emulator_->output();
    EXPECT_NE(::access(socket_.c_str(), F_OK), 0) << "socket left behind";
}

} // namespace
} // namespace signemu
