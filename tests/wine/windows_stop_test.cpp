// Stops of the 64-bit marqueon.exe under Wine the ways Windows stops a
// program: the end of the session (log-off) seen by its window, and the
// console's control events. Like a stop signal on Linux, each lets the
// library call under way finish, runs nothing after it, and ends with 128
// plus the C runtime's number for the stop.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "file_content.h"
#include "process.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using test_support::contentOf;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using wine_test::windowsPath;

namespace {

// What the library has seen when a stop came during the first, slow write:
// the write finished, and neither the second write nor the close came.
const std::string callsUpToTheFirstWrite = "open\nwrite 24 0000000000015A3030024524414155303744304646464604\n";
// The last report line before that write, as the redirected report shows it.
const std::string firstFrameLine = "     \u263AZ00\u263BE$AAU07D0FFFF\u2666\n";

// The ends of the helper's own (see windows-helpers/stop_request.cpp).
constexpr int eventNotSent = 102;

class WindowsStop : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(WINE_RUNS_FOLDER) / ("Stop" + testName());
        fs::remove_all(root_);
        fs::create_directories(root_ / "win");
        fs::copy_file(WINDOWS_EXECUTABLE, root_ / "win" / "marqueon.exe");
        fs::copy_file(
            fs::path(WINDOWS_SIGN_LIBRARIES) / "complete" / "betabriteusb.dll", root_ / "win" / "betabriteusb.dll");
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            fs::remove_all(root_);
        }
    }

    static std::string testName()
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        return name;
    }

    fs::path started() const { return root_ / "started"; }
    fs::path callLog() const { return root_ / "calls.log"; }

    // A program under Wine with the library's first write slowed down, so a
    // stop sent once it has begun comes during it.
    ProcessOptions slowWriteRun(const fs::path& program, const std::vector<std::string>& arguments) const
    {
        ProcessOptions options = wine_test::wineRun(program, arguments);
        options.environment["TEST_SIGN_LOG"] = windowsPath(callLog());
        options.environment["TEST_SIGN_WRITE_DELAY_MS"] = "3000";
        options.environment["TEST_SIGN_CALL_STARTED"] = windowsPath(started());
        return options;
    }

    bool waitForWrite() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (contentOf(started()).find("write") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return contentOf(started()).find("write") != std::string::npos;
    }

    static fs::path helper() { return fs::path(WINDOWS_HELPERS) / "stop_request.exe"; }

    fs::path root_;
};

struct SessionCase {
    const char* name;
    const char* how; // the helper's word for it
    int exitStatus;
    std::string calls;
};

void PrintTo(const SessionCase& value, std::ostream* out) { *out << value.name; }

class WindowsSessionEnd : public WindowsStop, public testing::WithParamInterface<SessionCase> {};

// The end of the session during a slow write: the window agrees to it, and
// on WM_ENDSESSION the run finishes the write and ends with 143, as for
// SIGTERM. When the end is called off (another program refused it), the run
// goes on to its end.
TEST_P(WindowsSessionEnd, DuringASlowWrite)
{
    test_support::Process program(slowWriteRun(root_ / "win" / "marqueon.exe", {"Hello"}));
    ASSERT_TRUE(waitForWrite());
    const ProcessResult helperResult
        = test_support::runProcess(wine_test::wineRun(helper(), {"end-session", GetParam().how}));
    const ProcessResult result = program.wait();

    EXPECT_EQ(helperResult.exitStatus, 0) << helperResult.err;
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_EQ(contentOf(callLog()), GetParam().calls);
    if (GetParam().exitStatus != 0) {
        ASSERT_GE(result.out.size(), firstFrameLine.size());
        EXPECT_EQ(result.out.substr(result.out.size() - firstFrameLine.size()), firstFrameLine);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, WindowsSessionEnd,
    testing::Values(SessionCase{"LogOff", "logoff", 143, callsUpToTheFirstWrite},
        SessionCase{"ShutDown", "shutdown", 143, callsUpToTheFirstWrite},
        SessionCase{"CalledOff", "cancelled", 0,
            callsUpToTheFirstWrite + "write 29 0000000000015A30300241411B20611C5A34304646464648656C6C6F04\nclose\n"}),
    [](const auto& info) { return info.param.name; });

struct ConsoleEventCase {
    const char* name;
    const char* event; // the helper's word for it
    int exitStatus;
};

void PrintTo(const ConsoleEventCase& value, std::ostream* out) { *out << value.name; }

class WindowsConsoleStop : public WindowsStop, public testing::WithParamInterface<ConsoleEventCase> {};

// A control event on the console the program was started from, during a
// slow write. The helper starts marqueon.exe on its console and sends the
// event; its exit status is the program's, and the program's report comes
// through its standard output.
TEST_P(WindowsConsoleStop, DuringASlowWriteEndsAfterIt)
{
    const ProcessResult result = test_support::runProcess(slowWriteRun(
        helper(), {GetParam().event, windowsPath(started()), windowsPath(root_ / "win" / "marqueon.exe"), "Hello"}));

    if (result.exitStatus == eventNotSent) {
        // Wine 8 sends Ctrl+C only; its console server answers any other
        // event with an error. Nothing was tested then: said so, not passed.
        GTEST_SKIP() << "Wine cannot send this control event: " << result.err;
    }
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << result.err;
    EXPECT_EQ(contentOf(callLog()), callsUpToTheFirstWrite);
    ASSERT_GE(result.out.size(), firstFrameLine.size());
    EXPECT_EQ(result.out.substr(result.out.size() - firstFrameLine.size()), firstFrameLine);
}

INSTANTIATE_TEST_SUITE_P(Events, WindowsConsoleStop,
    testing::Values(ConsoleEventCase{"CtrlC", "ctrl-c", 130}, ConsoleEventCase{"CtrlBreak", "ctrl-break", 149}),
    [](const auto& info) { return info.param.name; });

// Ctrl+C while the critical-error box waits for its OK: the stop does not
// wait for somebody to click, and the box goes with the program.
TEST_F(WindowsStop, CtrlCEndsTheCriticalErrorBoxAtOnce)
{
    fs::remove(root_ / "win" / "betabriteusb.dll");
    const ProcessResult result = test_support::runProcess(wine_test::wineRun(
        helper(), {"ctrl-c", "window:Critical Error", windowsPath(root_ / "win" / "marqueon.exe"), "Hello"}));

    EXPECT_EQ(result.exitStatus, 130) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("Critical Error: Cannot find dynamic library file\n", 0), 0u) << result.err;
    std::istringstream boxes(wine_test::xdotool({"search", "--onlyvisible", "--name", "^Critical Error$"}));
    std::string box;
    EXPECT_FALSE(std::getline(boxes, box)) << "the box outlived the program";
}

} // namespace
