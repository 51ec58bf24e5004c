// The 64-bit marqueon.exe, run under Wine as a Windows user runs it, with the
// Windows test betabriteusb.dll beside it, compared with the Linux program
// run the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/text_screen.h"
#include "file_content.h"
#include "hex_text.h"
#include "link/sign_library.h"
#include "process.h"
#include "run/main_sequence.h"
#include "screen_picture.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using test_support::contentOf;
using test_support::hexOf;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using wine_test::windowsPath;

namespace {

// True once the child has ended (a zombie waiting to be reaped, or gone).
bool processEnded(int pid)
{
    const std::string stat = contentOf("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() || stat[nameEnd + 2] == 'Z';
}

// A folder of its own for each test: the Windows program in win/, the Linux
// one in linux/, each with its sign library beside it when wanted.
class WindowsRun : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(WINE_RUNS_FOLDER) / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_ / "win");
        fs::create_directories(root_ / "linux");
        fs::copy_file(WINDOWS_EXECUTABLE, root_ / "win" / "marqueon.exe");
        fs::copy_file(LINUX_EXECUTABLE, root_ / "linux" / "marqueon");
        fs::permissions(root_ / "linux" / "marqueon", fs::perms::owner_exec, fs::perm_options::add);
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            fs::remove_all(root_);
        }
    }

    void placeWindowsLibrary(const std::string& variant = "complete")
    {
        fs::copy_file(
            fs::path(WINDOWS_SIGN_LIBRARIES) / variant / "betabriteusb.dll", root_ / "win" / "betabriteusb.dll");
    }
    void placeLinuxLibrary()
    {
        fs::copy_file(
            fs::path(LINUX_SIGN_LIBRARIES) / "complete" / "libbetabriteusb.so", root_ / "linux" / "libbetabriteusb.so");
    }

    fs::path windowsLog() const { return root_ / "windows-calls.log"; }
    fs::path linuxLog() const { return root_ / "linux-calls.log"; }

    ProcessOptions windowsOptions(
        const std::vector<std::string>& arguments, const std::map<std::string, std::string>& settings = {}) const
    {
        ProcessOptions options = wine_test::wineRun(root_ / "win" / "marqueon.exe", arguments);
        options.environment["TEST_SIGN_LOG"] = windowsPath(windowsLog());
        for (const auto& [name, value] : settings) {
            options.environment[name] = value;
        }
        return options;
    }

    ProcessResult runWindows(
        const std::vector<std::string>& arguments, const std::map<std::string, std::string>& settings = {}) const
    {
        return test_support::runProcess(windowsOptions(arguments, settings));
    }

    ProcessResult runLinux(
        const std::vector<std::string>& arguments, const std::map<std::string, std::string>& settings = {}) const
    {
        ProcessOptions options;
        options.arguments = {(root_ / "linux" / "marqueon").string()};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // Headless: the Linux report goes to standard output.
        options.environment["DISPLAY"] = std::nullopt;
        options.environment["WAYLAND_DISPLAY"] = std::nullopt;
        options.environment["LD_LIBRARY_PATH"] = std::nullopt;
        options.environment["TEST_SIGN_LOG"] = linuxLog().string();
        for (const auto& [name, value] : settings) {
            options.environment[name] = value;
        }
        options.workingDirectory = fs::temp_directory_path().string();
        return test_support::runProcess(options);
    }

    fs::path root_;
};

struct SameCase {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> settings;
};

void PrintTo(const SameCase& value, std::ostream* out) { *out << value.name; }

class WindowsRunSame : public WindowsRun, public testing::WithParamInterface<SameCase> {};

// With standard output sent to a file or pipe, the Windows program writes the
// same report bytes as the Linux one, and its library sees the same calls
// and frames.
TEST_P(WindowsRunSame, ReportAndFramesMatchTheLinuxProgram)
{
    placeWindowsLibrary();
    placeLinuxLibrary();
    const ProcessResult windows = runWindows(GetParam().arguments, GetParam().settings);
    const ProcessResult linux = runLinux(GetParam().arguments, GetParam().settings);

    ASSERT_FALSE(windows.timedOut);
    EXPECT_EQ(windows.exitStatus, linux.exitStatus);
    EXPECT_FALSE(linux.out.empty());
    EXPECT_EQ(windows.out, linux.out);
    EXPECT_EQ(contentOf(windowsLog()), contentOf(linuxLog()));
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsRunSame,
    testing::Values(SameCase{"OneWord", {"Hello"}, {}}, SameCase{"NoArguments", {}, {}},
        // Each argument is quoted on the Windows command line as needed and
        // split again by the program: words joined by one blank, blanks inside
        // a quoted argument kept.
        SameCase{"WordsAndQuotedBlanks", {"Hello", "big   world", "x"}, {}},
        SameCase{"ControlBytes", {"\x1B[31mred\tx"}, {}},
        SameCase{"FailedOpen", {"Hi"}, {{"TEST_SIGN_OPEN_RESULT", "0.0"}}},
        SameCase{"NaNOpenIsOpen", {"Hi"}, {{"TEST_SIGN_OPEN_RESULT", "nan"}}}),
    [](const auto& info) { return info.param.name; });

// The command line reaches the program in the system's ANSI code page, and
// the sign takes single bytes: an accented letter stays one byte.
TEST_F(WindowsRun, AccentedLetterIsOneByteOnTheSign)
{
    placeWindowsLibrary();
    const ProcessResult result = runWindows({"Caf\xC3\xA9"}, {{"LC_ALL", "C.UTF-8"}});

    EXPECT_EQ(result.exitStatus, 0);
    const std::string calls = contentOf(windowsLog());
    EXPECT_NE(calls.find(hexOf("Caf\xE9") + "04\n"), std::string::npos) << calls;
    // The report shows that byte as the PC screen would: code page 437's 0xE9.
    EXPECT_NE(result.out.find("Display Text = Caf\u0398\n"), std::string::npos) << result.out;
}

TEST_F(WindowsRun, RunsInTheProgramsOwnFolder)
{
    placeWindowsLibrary();
    runWindows({"x"}, {{"TEST_SIGN_LOG_FOLDER", "1"}});
    const std::string calls = contentOf(windowsLog());
    EXPECT_EQ(calls.substr(0, calls.find('\n')), "folder " + windowsPath(fs::canonical(root_ / "win"))) << calls;
}

struct MissingCase {
    const char* name;
    const char* variant; // nullptr: no library at all
    const char* message;
};

// The first visible window of that process with that caption, or "".
// (xdotool's search matches any one of its conditions unless told --all.)
std::string visibleWindowOf(int pid, const std::string& caption)
{
    std::istringstream found(wine_test::xdotool(
        {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + caption + "$"}));
    std::string window;
    std::getline(found, window);
    return window;
}

// The screen's top-level windows, the topmost first.
std::vector<std::string> stackingOrder()
{
    test_support::ProcessOptions options;
    options.arguments = {"/usr/bin/xwininfo", "-root", "-children"};
    options.environment["DISPLAY"] = wine_test::session().display;
    std::istringstream listing(test_support::runProcess(options).out);
    std::vector<std::string> windows;
    std::string line;
    while (std::getline(listing, line)) {
        std::istringstream words(line);
        std::string id;
        if (words >> id && id.rfind("0x", 0) == 0) {
            windows.push_back(std::to_string(std::stoul(id, nullptr, 16)));
        }
    }
    return windows;
}

// A missing library or entry point shows the critical-error box on screen,
// above the report window; once it is answered the program ends with status
// 2, having reported nothing and called nothing. The cases run one after the
// other: the box is system-modal, and two of them at once would wait on each
// other.
TEST_F(WindowsRun, MissingLibraryOrEntryPointShowsTheBoxThenEnds)
{
    const MissingCase cases[] = {{"NoLibrary", nullptr, "Cannot find dynamic library file"},
        {"NoOpen", "without_open", "Sub/Function does not exist in dynamic library"},
        {"NoClose", "without_close", "Sub/Function does not exist in dynamic library"},
        {"NoWrite", "without_write", "Sub/Function does not exist in dynamic library"}};
    for (const MissingCase& missing : cases) {
        SCOPED_TRACE(missing.name);
        fs::remove(root_ / "win" / "betabriteusb.dll");
        fs::remove(windowsLog());
        if (missing.variant != nullptr) {
            placeWindowsLibrary(missing.variant);
        }
        test_support::Process process(windowsOptions({"Hello"}));

        std::string box;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((box = visibleWindowOf(process.pid(), "Critical Error")).empty() && !processEnded(process.pid())
            && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_FALSE(box.empty()) << "no Critical Error box appeared";
        const std::string report = visibleWindowOf(process.pid(), "Untitled");
        ASSERT_FALSE(report.empty()) << "no report window under the box";
        const std::vector<std::string> stack = stackingOrder();
        const auto boxAt = std::find(stack.begin(), stack.end(), box);
        EXPECT_LT(boxAt, std::find(stack.begin(), stack.end(), report)) << "the box is not above the report window";

        // Answered as a user would: the box has the keyboard (as a window
        // manager gives it a new window; there is none here) and Return is
        // pressed on it, through the X server's input as a keyboard would.
        wine_test::xdotool({"windowfocus", "--sync", box, "key", "Return"});
        const auto pressed = std::chrono::steady_clock::now();
        while (!processEnded(process.pid()) && std::chrono::steady_clock::now() - pressed < std::chrono::seconds(30)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(processEnded(process.pid())) << "Return did not answer the box";
        const ProcessResult result = process.wait();

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        // The error's own line first; the advice on what to do follows.
        const std::string errorLine = std::string("Critical Error: ") + missing.message + "\n";
        EXPECT_EQ(result.err.substr(0, errorLine.size()), errorLine) << result.err;
        EXPECT_EQ(result.err.substr(errorLine.size(), 10), "marqueon: ") << result.err;
        EXPECT_FALSE(fs::exists(windowsLog()));
    }
}

} // namespace

namespace {

struct RunEnded {};

float MARQUEON_LIBRARY_CALL fakeOpen() { return 1.0f; }
float MARQUEON_LIBRARY_CALL fakeClose() { return 1.0f; }
float MARQUEON_LIBRARY_CALL fakeWrite(const char* /*bytes*/, std::int32_t length) { return static_cast<float>(length); }
SignLibrary fakeBind() { return SignLibrary{nullptr, fakeOpen, fakeClose, fakeWrite}; }

// The main sequence printing on a text screen, as the Linux window shows it.
class ScreenConsole final : public ReportConsole {
public:
    void writeLine(const ByteString& line) override { screen.printLine(line); }
    bool stopRequested() override { return false; }
    [[noreturn]] void endRun(int /*exitStatus*/) override { throw RunEnded{}; }
    console::TextScreen screen;
};

// The picture the Linux window shows at the end of a run with that text.
std::vector<console::Rgb> linuxPictureOf(const std::string& commandLineText)
{
    ScreenConsole console;
    try {
        runMainSequence(ByteString(commandLineText), console, fakeBind);
    } catch (const RunEnded&) {
    }
    return window_test::pictureOf(console.screen);
}

// The report window's client area: the X window Wine made for it.
std::vector<console::Rgb> windowPicture(const std::string& window, const fs::path& folder)
{
    const std::string display = wine_test::session().display;
    auto run = [&display](std::vector<std::string> arguments) {
        test_support::ProcessOptions options;
        options.arguments = std::move(arguments);
        options.environment["DISPLAY"] = display;
        return test_support::runProcess(options);
    };
    run({"/usr/bin/xwd", "-silent", "-id", window, "-out", (folder / "window.xwd").string()});
    run({"/usr/bin/convert", "xwd:" + (folder / "window.xwd").string(), "-depth", "8",
        "rgb:" + (folder / "window.rgb").string()});
    const std::string bytes = contentOf(folder / "window.rgb");
    std::vector<console::Rgb> pixels;
    for (std::size_t at = 0; at + 2 < bytes.size(); at += 3) {
        pixels.push_back({static_cast<std::uint8_t>(bytes[at]), static_cast<std::uint8_t>(bytes[at + 1]),
            static_cast<std::uint8_t>(bytes[at + 2])});
    }
    return pixels;
}

bool fileHolds(const fs::path& file, const std::string& text)
{
    return contentOf(file).find(text) != std::string::npos;
}

} // namespace

class WindowsWindow : public WindowsRun {
protected:
    // Waits until the library has been entered for that call.
    static bool waitForCall(const fs::path& marker, const std::string& call)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fileHolds(marker, call) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return fileHolds(marker, call);
    }

    static std::string reportWindowOf(const test_support::Process& process)
    {
        std::istringstream found(wine_test::xdotool(
            {"search", "--all", "--onlyvisible", "--pid", std::to_string(process.pid()), "--name", "^Untitled$"}));
        std::string window;
        std::getline(found, window);
        return window;
    }
};

// The Windows window shows the same pixels as the Linux window for the same
// report: same text screen, same glyphs, same palette.
TEST_F(WindowsWindow, ShowsTheSamePixelsAsTheLinuxWindow)
{
    placeWindowsLibrary();
    const fs::path started = root_ / "started";
    // The last call is slow, so the whole report stays on screen a while.
    test_support::Process process(windowsOptions(
        {"Hello"}, {{"TEST_SIGN_CLOSE_DELAY_MS", "8000"}, {"TEST_SIGN_CALL_STARTED", windowsPath(started)}}));
    ASSERT_TRUE(waitForCall(started, "close"));
    // Redrawn within two passes of 16 ms once the screen has changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string window = reportWindowOf(process);
    ASSERT_FALSE(window.empty()) << "no window captioned Untitled";

    const std::vector<console::Rgb> expected = linuxPictureOf("Hello");
    // A screenshot reads what is on screen, and windows of tests running
    // beside this one open at the same place: the window is raised first,
    // and taken again should another have come up over it meanwhile.
    std::vector<console::Rgb> shown;
    std::size_t differing = expected.size();
    for (int attempt = 0; attempt < 10 && differing != 0; ++attempt) {
        wine_test::xdotool({"windowraise", window});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        shown = windowPicture(window, root_);
        ASSERT_EQ(shown.size(), expected.size()) << "the client area is not 640x400";
        differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            differing += shown[i] == expected[i] ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0u);
    if (differing != 0) {
        // Both pictures kept beside each other for a look (the folder stays
        // when a test fails).
        const std::vector<console::Rgb>& shownPicture = shown;
        for (const auto& [name, picture] :
            {std::pair{"shown.ppm", &shownPicture}, std::pair{"expected.ppm", &expected}}) {
            std::ofstream file(root_ / name, std::ios::binary);
            file << "P6\n640 400\n255\n";
            for (const console::Rgb& pixel : *picture) {
                file.put(static_cast<char>(pixel.red))
                    .put(static_cast<char>(pixel.green))
                    .put(static_cast<char>(pixel.blue));
            }
        }
    }
    EXPECT_EQ(process.wait().exitStatus, 0);
}

// The close button during a slow write: the write finishes, nothing after it
// runs, and the program ends as a run stopped at the window does.
TEST_F(WindowsWindow, CloseDuringASlowWriteEndsAfterIt)
{
    placeWindowsLibrary();
    const fs::path started = root_ / "started";
    test_support::Process process(windowsOptions(
        {"Hello"}, {{"TEST_SIGN_WRITE_DELAY_MS", "3000"}, {"TEST_SIGN_CALL_STARTED", windowsPath(started)}}));
    ASSERT_TRUE(waitForCall(started, "write"));
    const std::string window = reportWindowOf(process);
    ASSERT_FALSE(window.empty()) << "no window captioned Untitled";
    // Sent again until the window goes with the process: Wine may drop a
    // request that comes while it is still settling which window is active.
    test_support::ProcessOptions close;
    close.arguments = {SEND_CLOSE_REQUEST, window};
    close.environment["DISPLAY"] = wine_test::session().display;
    for (int attempt = 0; attempt < 20 && !processEnded(process.pid()); ++attempt) {
        test_support::runProcess(close);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const ProcessResult result = process.wait();

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(contentOf(windowsLog()), "open\nwrite 24 0000000000015A3030024524414155303744304646464604\n");
    EXPECT_EQ(result.out.substr(result.out.rfind("string built.")),
        "string built.  write string to sign\n     \u263AZ00\u263BE$AAU07D0FFFF\u2666\n");
}
