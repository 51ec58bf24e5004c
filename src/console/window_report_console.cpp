#include "console/window_report_console.h"

#include <chrono>
#include <thread>

namespace console {

namespace {
using std::chrono::milliseconds;
constexpr milliseconds bellPause{250};
constexpr milliseconds pauseCheckStep{10};
constexpr milliseconds endWaitStep{16};
} // namespace

WindowReportConsole::WindowReportConsole(RunRequests& requests, WindowBackend& window)
    : requests_(requests), window_(window), screen_([this] { ringBell(); })
{
}

void WindowReportConsole::writeLine(const ByteString& line)
{
    std::unique_lock lock(screenMutex_);
    printingLock_ = &lock;
    screen_.printLine(line);
    printingLock_ = nullptr;
    lock.unlock();
    window_.wake();
}

void WindowReportConsole::ringBell()
{
    window_.startBell();
    // The window keeps showing what was printed up to the bell while the
    // printing waits.
    printingLock_->unlock();
    window_.wake();
    std::this_thread::sleep_for(bellPause);
    printingLock_->lock();
}

bool WindowReportConsole::stopRequested()
{
    while (paused_.load() && !requests_.stop.load()) {
        std::this_thread::sleep_for(pauseCheckStep);
    }
    return requests_.stop.load();
}

void WindowReportConsole::endRun(int exitStatus)
{
    runStatus_.store(exitStatus);
    // From here the worker only waits and touches nothing the window's
    // thread uses, so the shutdown need not wait out one of its steps.
    workerFinished_.store(true);
    requests_.end.store(true);
    window_.wake();
    while (!requests_.stop.load()) {
        std::this_thread::sleep_for(endWaitStep);
    }
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

} // namespace console
