// The 64-bit marqueon.exe, run under Wine as a Windows user runs it, with the
// Windows test betabriteusb.dll beside it, compared with the Linux program
// run the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "process.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using wine_test::windowsPath;

namespace {

std::string contentOf(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

std::string hexOf(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char byte : text) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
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

// A missing library or entry point shows the critical-error box on screen;
// once it is answered the program ends with status 2, having reported
// nothing and called nothing. The cases run one after the other: the box is
// system-modal, and two of them at once would wait on each other.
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

        const std::vector<std::string> findBox
            = {"search", "--onlyvisible", "--pid", std::to_string(process.pid()), "--name", "^Critical Error$"};
        auto boxOnScreen = [&findBox] {
            std::istringstream found(wine_test::xdotool(findBox));
            std::string window;
            std::getline(found, window);
            return window;
        };
        std::string box;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((box = boxOnScreen()).empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_FALSE(box.empty()) << "no Critical Error box appeared";
        // Its close button, as a window manager passes it on, which needs no
        // keyboard focus (tests running beside this one may hold it).
        test_support::ProcessOptions close;
        close.arguments = {SEND_CLOSE_REQUEST, box};
        close.environment["DISPLAY"] = wine_test::session().display;
        EXPECT_EQ(test_support::runProcess(close).exitStatus, 0);
        const ProcessResult result = process.wait();

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("Critical Error: ") + missing.message + "\n");
        EXPECT_FALSE(fs::exists(windowsLog()));
    }
}

} // namespace
