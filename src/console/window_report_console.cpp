#include "console/window_report_console.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "console/terminal_rendering.h"
#include "platform/terminal_charset.h"

namespace console {

namespace {
using std::chrono::milliseconds;
constexpr milliseconds bellPause{250};
// How often a bell pause looks for a stop.
constexpr milliseconds bellPauseStep{10};
constexpr milliseconds pauseCheckStep{10};
constexpr milliseconds endWaitStep{16};
} // namespace

WindowReportConsole::WindowReportConsole(RunRequests& requests, WindowBackend& window)
    : requests_(requests), window_(window), screen_([this] { ringBell(); })
{
}

void WindowReportConsole::writeLine(const ByteString& line)
{
    {
        std::unique_lock lock(screenMutex_);
        printingLock_ = &lock;
        screen_.printLine(line);
        printingLock_ = nullptr;
    }
    window_.wake();
    if (continueOnTerminal_.load()) {
        const std::string text = renderLineForTerminal(line, terminalCharset_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

void WindowReportConsole::continueOnTerminal()
{
    // Once on, the worker may be reading the character set: it is set once,
    // before the flag that lets the worker read it.
    if (continueOnTerminal_.load()) {
        return;
    }
    terminalCharset_ = platform::localeIsUtf8() ? TerminalCharset::utf8 : TerminalCharset::ascii;
    continueOnTerminal_.store(true);
}

void WindowReportConsole::ringBell()
{
    // Once a stop is requested the rest of the line prints without its
    // pauses, so the stop takes effect at once, however many bells follow.
    if (requests_.stop.load()) {
        return;
    }
    window_.startBell();
    // The window keeps drawing what was printed up to the bell, and keeps
    // answering its keys, while the printing waits.
    printingLock_->unlock();
    window_.wake();
    const auto until = std::chrono::steady_clock::now() + bellPause;
    while (!requests_.stop.load()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= milliseconds(0)) {
            break;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, bellPauseStep));
    }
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
