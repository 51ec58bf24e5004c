// The terminal face as a user meets it: drawn in a tmux pane and read back
// with capture-pane (its colours, its size), the terminal given back after
// each way the emulator can end, and a terminal that stops reading.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "tmux_session.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::readFile;
using testing::shellWord;
using testing::TempFolder;
using testing::TmuxSession;

const std::string upperHalf = "\u2580";

std::string textFrame(const std::string& modeAndColour, const std::string& text)
{
    return "\0\0\0\0\0\x01Z00\x02"
           "AA\x1b "s
        + modeAndColour + text + "\x04";
}

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// The screen's lines that hold the face: where each starts and how many cells it has.
struct FaceLine {
    std::size_t indent = 0;
    std::size_t cells = 0;
};

std::vector<FaceLine> faceLines(const std::string& screen)
{
    std::vector<FaceLine> found;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find(upperHalf);
        if (first == std::string::npos)
            continue;
        FaceLine face{first, 0};
        for (auto at = first; line.compare(at, upperHalf.size(), upperHalf) == 0; at += upperHalf.size())
            ++face.cells;
        found.push_back(face);
    }
    return found;
}

// Four lines of `cells` half blocks each, `indent` columns in.
auto faceOf(std::size_t cells, std::size_t indent)
{
    return [cells, indent](const std::string& screen) {
        const auto lines = faceLines(screen);
        return lines.size() == 4 && std::all_of(lines.begin(), lines.end(), [&](const FaceLine& line) {
            return line.cells == cells && line.indent == indent;
        });
    };
}

std::string emulatorCommand(const TempFolder& folder, const std::string& environment, const std::string& extra = "")
{
    return "env " + environment + " " + shellWord(SIGN_EMULATOR_PATH) + " --terminal --socket "
        + shellWord(folder / "sign.sock") + " " + extra;
}

TEST(TerminalFace, DrawsInColourAndFollowsTheSize)
{
    TempFolder folder;
    const std::string json = folder / "state.json";
    TmuxSession tmux(folder, 100, 20,
        emulatorCommand(folder, "TERM=xterm-256color COLORTERM=truecolor",
            "--state-json " + shellWord(json) + " --serial " + shellWord(folder / "serial"))
            + "; sleep 600");
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitForScreen([](const std::string& s) { return contains(s, "terminal face"); })) << tmux.screen();
    // The log scrolls under the face when standard output is the terminal.
    EXPECT_TRUE(contains(tmux.screen(), "BETABRITE_SIGN_SOCKET=" + folder / "sign.sock"));
    ASSERT_TRUE(testing::sendToSign(folder / "sign.sock", textFrame("b\x1cZFF0000", "HI")));
    // Red LEDs in 24-bit colour, unlit ones in the board's dark red.
    EXPECT_TRUE(tmux.waitForScreen(
        [](const std::string& s) { return contains(s, "8;2;255;0;0m") && contains(s, "8;2;48;40;40m"); }, true))
        << tmux.screen(true);
    EXPECT_TRUE(tmux.waitForScreen(faceOf(80, 10))) << tmux.screen();
    EXPECT_TRUE(contains(readFile(json), "HI")) << "--state-json alongside the face";
    {
        // The serial face feeds the same picture.
        std::ofstream serial(folder / "serial", std::ios::binary);
        serial << textFrame("b\x1cZ00FF00", "GO") << std::flush;
    }
    EXPECT_TRUE(tmux.waitForScreen([](const std::string& s) { return contains(s, "8;2;0;255;0m"); }, true))
        << tmux.screen(true);

    tmux.run("resize-window -x 60 -y 10");
    EXPECT_TRUE(tmux.waitForScreen(faceOf(60, 0))) << "cut to a narrow terminal\n" << tmux.screen();
    tmux.run("resize-window -x 120 -y 12");
    EXPECT_TRUE(tmux.waitForScreen(faceOf(80, 20))) << "centred in a wide one\n" << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "text file A")) << "the log is shown again after a resize";
}

TEST(TerminalFace, FallsBackTo256Colours)
{
    TempFolder folder;
    TmuxSession tmux(folder, 90, 12, emulatorCommand(folder, "-u COLORTERM TERM=xterm-256color") + "; sleep 600");
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitForScreen([](const std::string& s) { return contains(s, "terminal face"); })) << tmux.screen();
    ASSERT_TRUE(testing::sendToSign(folder / "sign.sock", textFrame("b\x1cZFF0000", "HI")));
    // Pure red is entry 196 of the palette's colour cube.
    EXPECT_TRUE(tmux.waitForScreen([](const std::string& s) { return contains(s, "8;5;196m"); }, true))
        << tmux.screen(true);
    EXPECT_FALSE(contains(tmux.screen(true), "8;2;"));
}

// Where no face can be drawn the sign still runs, headless, and says why in one line.
TEST(TerminalFace, NoFaceWithoutAColourTerminal)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    for (const std::string term : {"TERM=dumb", "TERM"}) {
        SCOPED_TRACE(term);
        testing::EmulatorProcess emulator({"--terminal", "--socket", socket, "--exit-after", "1"},
            folder / ("out" + std::to_string(term.size()) + ".txt"), {term});
        ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
        EXPECT_TRUE(contains(emulator.output(),
            "no terminal face (the terminal cannot draw in colour (TERM is unset or dumb)): running headless\n"))
            << emulator.output();
        ASSERT_TRUE(testing::sendToSign(socket, ""));
        EXPECT_EQ(emulator.waitForExit(), 0);
    }
}

// The pid of the one process the pane's shell runs.
pid_t childOfPane(const TmuxSession& tmux)
{
    const std::string pid = tmux.format("#{pane_pid}");
    const std::string child = testing::commandOutput("cat /proc/" + pid.substr(0, pid.size() - 1) + "/task/*/children");
    return child.empty() ? -1 : std::stoi(child);
}

// Ctrl+Z gives the terminal back while the emulator is stopped; going on takes it again.
TEST(TerminalFace, SuspendedWithCtrlZAndContinued)
{
    TempFolder folder;
    // Job control on (set -m): the emulator in a process group of its own
    // under the shell, as an interactive shell runs it. (Ctrl+Z stops no
    // group without a parent in the session, such as the pane command's own.)
    TmuxSession tmux(folder, 100, 20,
        "set -m; " + emulatorCommand(folder, "TERM=xterm-256color COLORTERM=truecolor") + "; sleep 600");
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitForScreen(faceOf(80, 10))) << tmux.screen();
    const pid_t emulator = childOfPane(tmux);
    ASSERT_GT(emulator, 0);
    tmux.run("send-keys C-z");
    const auto state = [&tmux](const std::string& expected) {
        for (int i = 0; i < 500; ++i) {
            if (tmux.format("#{alternate_on} #{cursor_flag}") == expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    EXPECT_TRUE(state("0 1\n")) << "normal screen and cursor while stopped";
    ::kill(emulator, SIGCONT);
    EXPECT_TRUE(state("1 0\n")) << "the face again once continued";
    EXPECT_TRUE(tmux.waitForScreen(faceOf(80, 10))) << tmux.screen();
    ::kill(emulator, SIGTERM);
    EXPECT_TRUE(state("0 1\n"));
}

// How the run ends, and what the test does to end it.
struct Ending {
    std::string name;
    std::string how; // "TERM", "C-c" or "hangup"
};

// ctest names each case by this, not by its bytes.
void PrintTo(const Ending& value, std::ostream* out) { *out << value.name; }

class TerminalGivenBack : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalGivenBack, ModesScreenAndCursorAsFound)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    // The shell outlives the emulator (trap), to note its status and the modes after it.
    const std::string script = "trap : INT HUP; stty -g > " + shellWord(folder / "before") + "; "
        + emulatorCommand(folder, "TERM=xterm-256color COLORTERM=truecolor") + "; echo $? > "
        + shellWord(folder / "status") + "; stty -g > " + shellWord(folder / "after") + "; exec sleep 600";
    TmuxSession tmux(folder, 100, 20, script);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitForScreen([](const std::string& s) { return contains(s, "terminal face"); })) << tmux.screen();
    // Stopped while it draws a rotating message, frame after frame.
    ASSERT_TRUE(testing::sendToSign(socket, textFrame("a\x1cZFF0000", std::string(200, 'W'))));
    ASSERT_TRUE(tmux.waitForScreen([](const std::string& s) { return contains(s, "mode rotate"); }));
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag}"), "1 0\n");

    const std::string pane = tmux.format("#{pane_pid}");
    const pid_t emulator = childOfPane(tmux);
    ASSERT_GT(emulator, 0);
    if (GetParam().how == "TERM")
        ::kill(emulator, SIGTERM);
    else if (GetParam().how == "C-c")
        tmux.run("send-keys C-c");
    else
        tmux.run("kill-pane");

    const auto status = folder / "status";
    for (int i = 0; i < 500 && readFile(status).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile(status), "0\n");
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket is removed however it ends";
    if (GetParam().how == "hangup") {
        // No terminal left to look at; the shell, now sleep, outlived the
        // hangup it trapped and would linger.
        ::kill(std::stoi(pane), SIGKILL);
        return;
    }
    for (int i = 0; i < 500 && readFile(folder / "after").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile(folder / "after"), readFile(folder / "before")) << "terminal modes";
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag}"), "0 1\n") << "normal screen, cursor shown";
    EXPECT_TRUE(contains(tmux.screen(), "sign-emulator stopped")) << tmux.screen();
    EXPECT_FALSE(contains(tmux.screen(), upperHalf)) << "the face is gone with the alternate screen";
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalGivenBack,
    ::testing::Values(Ending{"sigterm", "TERM"}, Ending{"ctrl_c", "C-c"}, Ending{"closed_terminal", "hangup"}),
    [](const auto& info) { return info.param.name; });

// A terminal whose output is stopped (as by Ctrl+S) takes nothing; the
// emulator keeps serving its senders and ends when asked, its modes given back.
TEST(TerminalFace, StoppedTerminalFreezesNothing)
{
    TempFolder folder;
    int controller = -1;
    int terminal = -1;
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 50;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, &size), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    ASSERT_EQ(::tcflow(terminal, TCOOFF), 0);
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        ::dup2(terminal, STDIN_FILENO);
        const int log = ::open((folder / "log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("COLORTERM", "truecolor", 1);
        ::execl(SIGN_EMULATOR_PATH, SIGN_EMULATOR_PATH, "--terminal", "--socket", socket.c_str(), "--state-json",
            json.c_str(), "--exit-after", "20", nullptr);
        ::_exit(127);
    }
    // Whatever fails below, no emulator is left behind on the stopped terminal.
    struct Reaper {
        pid_t pid;
        bool reaped = false;
        ~Reaper()
        {
            if (!reaped) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{child};
    for (int i = 0; i < 500 && !contains(readFile(folder / "log.txt"), "ready"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(contains(readFile(folder / "log.txt"), "terminal face")) << readFile(folder / "log.txt");
    for (int i = 0; i < 20; ++i) {
        // Rotating text in a new colour each time: a new picture every frame.
        const std::string colour = i % 2 == 0 ? "FF0000" : "00FF00";
        ASSERT_TRUE(testing::sendToSign(socket, textFrame("a\x1cZ" + colour, "MESSAGE " + std::to_string(i))));
    }
    int status = -1;
    for (int i = 0; i < 1000 && !reaper.reaped; ++i) {
        reaper.reaped = ::waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(reaper.reaped && WIFEXITED(status)) << "frozen on a terminal that takes nothing\n"
                                                    << readFile(folder / "log.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(contains(readFile(json), "MESSAGE 19"));
    termios after{};
    ASSERT_EQ(::tcgetattr(terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(terminal);
    ::close(controller);
}

// Whether process `pid` has ended (a zombie waits only for its parent) within `limit`.
bool goneWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (testing::running(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// However a test ends, neither the emulator it ran in a terminal nor
// anything else of its terminal outlives it: when it ends as planned (the
// pane's shell then ignoring hangups, to outlast its terminal) and when it is
// killed outright (as a test runner's time limit does), the emulator ending
// with its terminal.
TEST(TerminalFace, NothingOutlivesTheTest)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "test killed" : "test ended");
        TempFolder folder;
        const std::string shell = std::string(killed ? "" : "trap '' HUP; ")
            + emulatorCommand(folder, "TERM=xterm-256color COLORTERM=truecolor",
                "--state-json " + shellWord(folder / "state.json") + " --serial " + shellWord(folder / "serial"))
            + "; sleep 600";
        const std::string pids = folder / "pids";
        // The test's part, in a process of its own that can be killed.
        const pid_t test = ::fork();
        if (test == 0) {
            {
                TmuxSession tmux(folder, 100, 20, shell);
                const bool ready = tmux.started()
                    && tmux.waitForScreen([](const std::string& s) { return contains(s, "terminal face"); });
                std::ofstream(pids) << tmux.panePid() << " " << tmux.serverPid() << " " << ready << std::endl;
                if (killed)
                    ::pause();
            }
            ::_exit(0);
        }
        std::istringstream written;
        for (int i = 0; i < 1000 && written.str().empty(); ++i) {
            written.str(readFile(pids));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_t pane = -1;
        pid_t server = -1;
        bool ready = false;
        written >> pane >> server >> ready;
        if (killed)
            ::kill(test, SIGKILL);
        int status = 0;
        const bool ended = goneWithin(test, std::chrono::seconds(30));
        if (!ended)
            ::kill(test, SIGKILL);
        ::waitpid(test, &status, 0);
        ASSERT_TRUE(ended && pane > 0 && server > 0 && ready) << written.str();
        EXPECT_TRUE(goneWithin(server, std::chrono::seconds(10))) << "the tmux server";
        testing::endSession(pane, 0, std::chrono::seconds(20));
        for (const pid_t left : testing::sessionMembers(pane)) {
            ADD_FAILURE() << "left running: " << readFile("/proc/" + std::to_string(left) + "/cmdline");
            ::kill(left, SIGKILL);
        }
        ::kill(server, SIGKILL);
    }
}

} // namespace
} // namespace signemu
