/*
 * Gives each test its own Xvfb server, and optionally Openbox on it, then drives ordinary X
 * clients against that display. The constructor starts Xvfb with a pipe for -displayfd and reads
 * the chosen number into name_ (":N"). With a window manager it then waits for Openbox's start-up
 * marker file. Queries, screenshots and key presses all go through run(), which sets DISPLAY to
 * name_. The destructor stops the window manager and then the server. killServer resets
 * serverPid_, so the destructor leaves an already-reaped server alone.
 */
#include "virtual_display.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "file_events.h"

namespace window_test {

namespace {

using namespace std::chrono_literals;

// The child's standard streams go to /dev/null. If fork fails, the returned -1 is ignored later by
// stop.
int spawn(const std::vector<std::string>& arguments, int keepFd, const std::string& display)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // A test killed by its timeout must not leave its X server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (keepFd >= 0) {
            // The pipe is created with O_CLOEXEC, so only keepFd has that flag cleared; without
            // this, Xvfb would lose the descriptor at exec.
            fcntl(keepFd, F_SETFD, 0);
        }
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
        }
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // _exit keeps a child whose exec failed from running the test process's exit handlers or
        // flushing its copied stdio buffers.
        _exit(127);
    }
    return pid;
}

void stop(int pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        // Reaping here keeps the stopped process from lingering as a zombie.
        waitpid(pid, nullptr, 0);
    }
}

} // namespace

VirtualDisplay::VirtualDisplay(bool withWindowManager)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Xvfb picks a free display number and writes it to the given descriptor.
    serverPid_ = spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
        fds[1], "");
    // Closing the parent's copy of the write end lets read return 0 if Xvfb dies, which ends the
    // loop early instead of waiting out the 15 seconds.
    close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // The 500 ms poll keeps rechecking the deadline even while Xvfb writes nothing.
        if (poll(&readable, 1, 500) > 0) {
            char buffer[16];
            const ssize_t count = read(fds[0], buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(count));
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        stop(serverPid_);
        throw std::runtime_error("Xvfb did not start");
    }
    // Appended: GCC 12 warns falsely (-Wrestrict) on ":" + a temporary at -O3.
    name_ = ':';
    // For example, "99\n" gives ":99".
    name_.append(number, 0, number.find('\n'));
    if (withWindowManager) {
        startWindowManager();
    }
}

// Openbox takes the screen over (and says so on the root window) before it
// has read its configuration and theme, and a window mapped meanwhile may
// wait unmanaged, unmapped, until some later event wakes it: under load that
// time is long enough to lose the report window. So the test waits for the
// end of its start-up, which it reports by running the --startup command.
void VirtualDisplay::startWindowManager()
{
    std::string folder = (std::filesystem::temp_directory_path() / "window-manager-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
    if (mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    const std::filesystem::path started = std::filesystem::path(folder) / "started";
    // The path is quoted with single quotes inside the --startup command, so a quote in it would
    // break that command.
    if (started.string().find('\'') != std::string::npos) {
        throw std::runtime_error("a quote in the temporary folder's path: " + folder);
    }
    windowManagerPid_ = spawn({"openbox", "--sm-disable", "--startup", "touch '" + started.string() + "'"}, -1, name_);
    const bool ready = test_support::waitForFile(started, 30s);
    std::filesystem::remove_all(folder);
    if (!ready) {
        stop(windowManagerPid_);
        // A constructor that throws gets no destructor call, so both processes have to be stopped
        // here.
        stop(serverPid_);
        throw std::runtime_error("openbox did not finish starting");
    }
}

void VirtualDisplay::killServer()
{
    if (serverPid_ > 0) {
        // SIGKILL leaves the server no chance to close its clients' connections in an orderly way.
        kill(serverPid_, SIGKILL);
        waitpid(serverPid_, nullptr, 0);
        serverPid_ = -1;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    stop(windowManagerPid_);
    stop(serverPid_);
}

test_support::ProcessResult VirtualDisplay::run(std::vector<std::string> arguments) const
{
    test_support::ProcessOptions options;
    if (!arguments.empty() && arguments[0].find('/') == std::string::npos) {
        // A bare program name is given the /usr/bin prefix, and a name containing a slash is kept
        // as it is.
        arguments[0] = "/usr/bin/" + arguments[0];
    }
    options.arguments = std::move(arguments);
    options.environment["DISPLAY"] = name_;
    options.timeout = 15s;
    return test_support::runProcess(options);
}

unsigned long VirtualDisplay::waitForReportWindow() const
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto result = run({"xdotool", "search", "--onlyvisible", "--name", "^Untitled$"});
        if (!result.out.empty()) {
            // The search prints window ids one per line, and stoul reads the first of them.
            return std::stoul(result.out);
        }
        std::this_thread::sleep_for(50ms);
    }
    return 0;
}

VirtualDisplay::Size VirtualDisplay::windowSize(unsigned long window) const
{
    const std::string info = run({"xwininfo", "-id", std::to_string(window)}).out;
    std::smatch width;
    std::smatch height;
    std::regex_search(info, width, std::regex("Width: (\\d+)"));
    std::regex_search(info, height, std::regex("Height: (\\d+)"));
    // Either size missing, for example because the window is gone, gives {0, 0}.
    if (width.empty() || height.empty()) {
        return {0, 0};
    }
    return {std::stoi(width[1]), std::stoi(height[1])};
}

void VirtualDisplay::focus(unsigned long window) const
{
    run({"xdotool", "windowfocus", "--sync", std::to_string(window)});
}

void VirtualDisplay::pressKeys(const std::string& keys) const { run({"xdotool", "key", keys}); }

std::vector<console::Rgb> VirtualDisplay::screenshot(unsigned long window, Size size) const
{
    // The process id in the file name keeps test processes running side by side from overwriting
    // each other's files.
    const std::string base = std::filesystem::temp_directory_path() / ("window-shot-" + std::to_string(getpid()));
    run({"xwd", "-silent", "-id", std::to_string(window), "-out", base + ".xwd"});
    run({"convert", "xwd:" + base + ".xwd", "-depth", "8", "rgb:" + base + ".rgb"});
    std::ifstream file(base + ".rgb", std::ios::binary);
    std::vector<console::Rgb> pixels;
    char rgb[3];
    while (file.read(rgb, 3)) {
        pixels.push_back(
            {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2])});
    }
    std::filesystem::remove(base + ".xwd");
    std::filesystem::remove(base + ".rgb");
    // A picture of the wrong size, such as from a failed capture or a window that changed size,
    // comes back empty, so callers see a size mismatch rather than shifted rows.
    if (pixels.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)) {
        pixels.clear();
    }
    return pixels;
}

} // namespace window_test
