#include "console/window_console.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "common/exit_status.h"
#include "console/terminal_console.h"
#include "console/text_screen_renderer.h"
#include "console/window_backend.h"
#include "console/window_report_console.h"
#include "console/window_report_copy.h"
#include "platform/display_loss.h"
#include "platform/process_end.h"

namespace {

using console::KeyCommand;
using console::WindowEvent;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr const char* caption = "Untitled";
// The screen is drawn at most this often, however fast the run prints.
constexpr milliseconds redrawInterval{16};
// With nothing to do the loop still looks at the end request this often, in
// case a wake-up could not be delivered.
constexpr int idleWaitMs = 500;

// The window's thread: sleeps until the window has an event or the run
// changed the screen or asked to end, draws what changed, answers keys.
class WindowLoop {
public:
    WindowLoop(RunRequests& requests, console::WindowReportConsole& report, console::WindowBackend& window,
        std::function<void()> startWorker)
        : requests_(requests), report_(report), window_(window), startWorker_(std::move(startWorker))
    {
    }

    // Puts the empty window on screen before the run starts, so anything the
    // run shows of its own (the critical-error box) opens above it, not under it.
    void openWindow()
    {
        open_ = window_.open(caption, console::screenPixelWidth, console::screenPixelHeight);
        redrawIfChanged();
    }

    void startWorker()
    {
        if (!workerStarted_) {
            workerStarted_ = true;
            startWorker_();
        }
    }

    // The display server went away (killed, or the remote session dropped)
    // under this thread, which must never return into the window system.
    // That is no stop: the run goes on to its end, its report on standard
    // output from here, and the process ends with the run's own status.
    [[noreturn]] void carryOnWithoutDisplay()
    {
        report_.releaseScreenFromLostWindow();
        report_.continueOnTerminal();
        startWorker();
        for (;;) {
            std::this_thread::sleep_for(milliseconds(16));
            if (requests_.end.load()) {
                shutDown();
            }
        }
    }

    [[noreturn]] void run()
    {
        for (;;) {
            if (requests_.end.load()) {
                shutDown();
            }
            window_.waitEvents(waitMs(), [this](const WindowEvent& event) { handleEvent(event); });
            if (requests_.end.load()) {
                shutDown();
            }
            if (Clock::now() - lastDrawn_ >= redrawInterval) {
                redrawIfChanged();
            }
        }
    }

private:
    // How long the next wait may sleep: until the next allowed redraw when
    // something is waiting to be drawn, else until woken.
    int waitMs()
    {
        bool stale = redrawNeeded_;
        if (!stale) {
            report_.readScreen(
                [&](const console::TextScreen& screen) { stale = screen.changeCount() != drawnChange_; });
        }
        if (!stale) {
            return idleWaitMs;
        }
        const auto left = std::chrono::ceil<milliseconds>(lastDrawn_ + redrawInterval - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    // The screen is copied under its lock and drawn from the copy, so the
    // run's printing waits for a 4 KB copy, never for the drawing.
    void redrawIfChanged()
    {
        if (!open_) {
            open_ = window_.open(caption, console::screenPixelWidth, console::screenPixelHeight);
        }
        if (!open_) {
            return;
        }
        bool changed = false;
        report_.readScreen([this, &changed](const console::TextScreen& screen) {
            changed = redrawNeeded_ || screen.changeCount() != drawnChange_;
            if (changed) {
                shown_ = screen;
            }
        });
        if (changed) {
            window_.present(shown_);
            drawnChange_ = shown_.changeCount();
            redrawNeeded_ = false;
            lastDrawn_ = Clock::now();
        }
    }

    void handleEvent(const WindowEvent& event)
    {
        switch (event.kind) {
        case WindowEvent::Kind::closeRequested:
            shutDown();
        case WindowEvent::Kind::sessionEnding:
            // The system may end the process once this event is answered:
            // the library call under way finishes and the run ends here, as
            // for a terminate signal.
            requests_.raiseBySignal(SIGTERM);
            shutDown();
        case WindowEvent::Kind::exposed:
            redrawNeeded_ = true;
            break;
        case WindowEvent::Kind::key:
            handleKey(event.key);
            break;
        }
    }

    void handleKey(KeyCommand command)
    {
        if (command == KeyCommand::breakRun) {
            requests_.end.store(true);
            return;
        }
        if (command == KeyCommand::pauseRun) {
            report_.pause();
            return;
        }
        if (command == KeyCommand::modifierOnly) {
            return;
        }
        if (report_.paused()) {
            // The key that ends a pause does nothing else.
            report_.resume();
            return;
        }
        if (command == KeyCommand::toggleFullScreen) {
            window_.toggleFullScreen();
            redrawNeeded_ = true;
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
    console::WindowBackend& window_;
    std::function<void()> startWorker_;
    bool workerStarted_ = false;
    bool open_ = false;
    console::TextScreen shown_;
    std::uint64_t drawnChange_ = 0;
    bool redrawNeeded_ = true;
    Clock::time_point lastDrawn_{};
};

// The one window loop, for the display-loss handler to reach.
WindowLoop* windowLoop = nullptr;

void onDisplayLost() { windowLoop->carryOnWithoutDisplay(); }

} // namespace

void runInWindowConsole(RunRequests& requests, const std::function<void(ReportConsole&)>& mainSequence)
{
    console::WindowBackend* window = windowCanBeSeen() ? console::windowBackend() : nullptr;
    if (window == nullptr) {
        runInTerminalConsole(requests, mainSequence);
    }
    console::WindowReportConsole report(requests, *window);
    // A script reading standard output gets the report there as well, in the
    // terminal's form, byte for byte as a run without a window writes it.
    if (console::windowReportCopiedToOutput()) {
        report.continueOnTerminal();
    }
    ReportConsole& console = report;
    WindowLoop loop(requests, report, *window, [&console, &mainSequence] {
        std::thread worker([&console, &mainSequence] {
            mainSequence(console);
            // The main sequence always ends through endRun; returning counts
            // as a finished run.
            console.endRun(exit_status::sent);
        });
        // Never joined: the process ends while the worker is parked in endRun.
        worker.detach();
    });
    windowLoop = &loop;
    platform::handleDisplayLoss(onDisplayLost);
    loop.openWindow();
    // Again, once the window is up, in case opening it put the window
    // system's own handler back.
    platform::handleDisplayLoss(onDisplayLost);
    loop.startWorker();
    loop.run();
}
