#include "console/window_console.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "common/exit_status.h"
#include "console/bell_tone.h"
#include "console/key_commands.h"
#include "console/sdl_window.h"
#include "console/terminal_console.h"
#include "console/window_report_console.h"
#include "platform/display_loss.h"
#include "platform/process_end.h"

namespace {

using console::KeyCommand;
using std::chrono::milliseconds;

// The window's thread: draws the text screen and answers the window's events,
// on alternate passes, until the run ends.
class WindowLoop {
public:
    WindowLoop(RunRequests& requests, console::WindowReportConsole& report, std::function<void()> startWorker)
        : requests_(requests), report_(report), startWorker_(std::move(startWorker))
    {
    }

    // Puts the empty window on screen before the run starts, so anything the
    // run shows of its own (the critical-error box) opens above it, not under it.
    void openWindow() { redrawIfChanged(); }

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
        for (std::uint64_t pass = 1;; ++pass) {
            std::this_thread::sleep_for(milliseconds(15));
            std::this_thread::sleep_for(milliseconds(1));
            if (pass % 2 == 1) {
                redrawIfChanged();
            } else {
                handleEvents();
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
            if (!window_.isOpen() || redrawNeeded_ || screen.changeCount() != drawnChange_) {
                window_.draw(screen);
                drawnChange_ = screen.changeCount();
                redrawNeeded_ = false;
            }
        });
    }

    void handleEvents()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            switch (event.type) {
            case SDL_QUIT:
                shutDown();
            case SDL_VIDEOEXPOSE:
                redrawNeeded_ = true;
                break;
            case SDL_KEYDOWN:
                handleKey(console::keyCommandFor(event.key.keysym));
                break;
            default:
                break;
            }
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
    std::function<void()> startWorker_;
    bool workerStarted_ = false;
    console::SdlWindow window_;
    std::uint64_t drawnChange_ = 0;
    bool redrawNeeded_ = true;
};

// The one window loop, for the display-loss handler to reach.
WindowLoop* windowLoop = nullptr;

void onDisplayLost() { windowLoop->carryOnWithoutDisplay(); }

} // namespace

void runInWindowConsole(RunRequests& requests, const std::function<void(ReportConsole&)>& mainSequence)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !windowCanBeSeen()) {
        runInTerminalConsole(requests, mainSequence);
    }
    console::BellTone bell;
    console::WindowReportConsole report(requests, bell);
    WindowLoop loop(requests, report, [&report, &mainSequence] {
        std::thread worker([&report, &mainSequence] {
            mainSequence(report);
            // The main sequence always ends through endRun; returning counts
            // as a finished run.
            report.endRun(exit_status::sent);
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
