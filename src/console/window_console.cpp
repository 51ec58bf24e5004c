#include "console/window_console.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "common/exit_status.h"
#include "console/bell_tone.h"
#include "console/key_commands.h"
#include "console/sdl_window.h"
#include "console/terminal_console.h"
#include "console/window_report_console.h"
#include "platform/process_end.h"

namespace {

using console::KeyCommand;
using std::chrono::milliseconds;

// The window's thread: draws the text screen and answers the window's events,
// on alternate passes, until the run ends.
class WindowLoop {
public:
    WindowLoop(RunRequests& requests, console::WindowReportConsole& report) : requests_(requests), report_(report) {}

    // Puts the empty window on screen before the run starts, so anything the
    // run shows of its own (the critical-error box) opens above it, not under it.
    void openWindow() { redrawIfChanged(); }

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
    console::SdlWindow window_;
    std::uint64_t drawnChange_ = 0;
    bool redrawNeeded_ = true;
};

} // namespace

void runInWindowConsole(RunRequests& requests, const std::function<void(ReportConsole&)>& mainSequence)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !windowCanBeSeen()) {
        runInTerminalConsole(requests, mainSequence);
    }
    console::BellTone bell;
    console::WindowReportConsole report(requests, bell);
    WindowLoop loop(requests, report);
    loop.openWindow();

    std::thread worker([&report, &mainSequence] {
        mainSequence(report);
        // The main sequence always ends through endRun; returning counts as
        // a finished run.
        report.endRun(exit_status::sent);
    });
    // Never joined: the process ends while the worker is parked in endRun.
    worker.detach();
    loop.run();
}
