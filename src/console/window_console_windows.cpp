#include "console/window_console.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "common/exit_status.h"
#include "console/bell_tone.h"
#include "console/terminal_rendering.h"
#include "console/win32_window.h"
#include "console/window_backend.h"
#include "console/window_report_console.h"
#include "platform/process_end.h"
#include "platform/standard_output.h"

namespace {

using console::Win32WindowEvent;
using std::chrono::milliseconds;

// The report in the window and, when standard output goes to a file or a
// pipe (a script started the program), there too in the terminal form, so
// the script can read what the window showed.
class WindowAndRedirectedOutput final : public ReportConsole {
public:
    explicit WindowAndRedirectedOutput(console::WindowReportConsole& window)
        : window_(window), copyToOutput_(platform::standardOutputRedirected())
    {
    }

    void writeLine(const ByteString& line) override
    {
        if (copyToOutput_) {
            const std::string text = renderLineForTerminal(line);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        }
        window_.writeLine(line);
    }
    bool stopRequested() override { return window_.stopRequested(); }
    [[noreturn]] void endRun(int exitStatus) override { window_.endRun(exitStatus); }

private:
    console::WindowReportConsole& window_;
    bool copyToOutput_;
};

// What the report console asks of the window system besides the screen:
// the bell's tone, and a wake-up when a line is printed. This loop polls its
// window every 16 ms, so it needs no wake-up; drawing and events go through
// Win32Window below, not through this.
class Win32ReportSide final : public console::WindowBackend {
public:
    bool windowCanBeSeen() override { return true; }
    bool open(const char*, int, int) override { return true; }
    void present(const console::TextScreen&) override {}
    bool waitEvent(console::WindowEvent&, int) override { return false; }
    void wake() override {}
    void toggleFullScreen() override {}
    void startBell() override { bell_.start(); }

private:
    console::BellTone bell_;
};

// The window's thread: draws the text screen and answers the window's
// messages, on alternate passes, until the run ends.
class WindowLoop {
public:
    WindowLoop(RunRequests& requests, console::WindowReportConsole& report)
        : requests_(requests), report_(report), window_([this](Win32WindowEvent event) { handle(event); })
    {
    }

    // Puts the empty window on screen before the run starts, so the
    // critical-error box opens above it, not under it.
    void openWindow() { redrawIfChanged(); }

    [[noreturn]] void run()
    {
        for (std::uint64_t pass = 1;; ++pass) {
            std::this_thread::sleep_for(milliseconds(15));
            std::this_thread::sleep_for(milliseconds(1));
            if (pass % 2 == 1) {
                redrawIfChanged();
            } else {
                window_.handleMessages();
            }
            if (requests_.end.load()) {
                shutDown();
            }
        }
    }

private:
    void redrawIfChanged()
    {
        report_.readScreen([this](const console::TextScreen& screen) {
            if (!drawnOnce_ || redrawNeeded_ || screen.changeCount() != drawnChange_) {
                window_.draw(screen);
                drawnChange_ = screen.changeCount();
                drawnOnce_ = true;
                redrawNeeded_ = false;
            }
        });
    }

    void handle(Win32WindowEvent event)
    {
        switch (event) {
        case Win32WindowEvent::closeRequested:
            shutDown();
        case Win32WindowEvent::sessionEnding:
            // The system ends the process once this message is answered:
            // finish the library call under way and end here, as for a
            // console's shut-down event.
            requests_.raiseBySignal(SIGTERM);
            shutDown();
        case Win32WindowEvent::breakRun:
            requests_.end.store(true);
            return;
        case Win32WindowEvent::pauseRun:
            report_.pause();
            return;
        case Win32WindowEvent::toggleFullScreen:
            if (report_.paused()) {
                report_.resume();
                return;
            }
            window_.toggleFullScreen();
            redrawNeeded_ = true;
            return;
        case Win32WindowEvent::otherKey:
            // The key that ends a pause does nothing else.
            report_.resume();
            return;
        }
    }

    // The main sequence finishes the action it is in and ends at its next
    // check; the window is left as it is meanwhile.
    [[noreturn]] void shutDown()
    {
        requests_.stop.store(true);
        while (!report_.workerFinished()) {
            std::this_thread::sleep_for(milliseconds(5));
        }
        platform::endProcess(finalExitStatus(report_.runStatus(), requests_));
    }

    RunRequests& requests_;
    console::WindowReportConsole& report_;
    console::Win32Window window_;
    std::uint64_t drawnChange_ = 0;
    bool drawnOnce_ = false;
    bool redrawNeeded_ = true;
};

} // namespace

// A desktop program on Windows always has a desktop to show its window on.
bool windowCanBeSeen() { return true; }

void runInWindowConsole(RunRequests& requests, const std::function<void(ReportConsole&)>& mainSequence)
{
    Win32ReportSide reportSide;
    console::WindowReportConsole report(requests, reportSide);
    WindowAndRedirectedOutput console(report);
    WindowLoop loop(requests, report);
    loop.openWindow();

    std::thread worker([&console, &mainSequence] {
        mainSequence(console);
        // The main sequence always ends through endRun; returning counts as
        // a finished run.
        console.endRun(exit_status::sent);
    });
    // Never joined: the process ends while the worker is parked in endRun.
    worker.detach();
    loop.run();
}
