#pragma once

#include <atomic>
#include <mutex>

#include "console/terminal_rendering.h"
#include "console/text_screen.h"
#include "console/window_backend.h"
#include "run/report_console.h"
#include "run/run_requests.h"

namespace console {

// The report console the main sequence talks to when the report is shown in
// a window. The main sequence prints on the text screen from its worker
// thread and wakes the window's thread, which reads the screen, pauses and
// resumes the run, and learns when the worker has finished.
class WindowReportConsole final : public ReportConsole {
public:
    WindowReportConsole(RunRequests& requests, WindowBackend& window);

    // Worker thread.
    void writeLine(const ByteString& line) override;
    bool stopRequested() override;
    // Raises the end request, waits for the window to raise the stop request,
    // then leaves the worker parked for good: the window's thread ends the
    // process under it.
    [[noreturn]] void endRun(int exitStatus) override;

    // Window thread. The screen is handed out under its lock, so a line is
    // never seen half printed (except while a bell pauses it).
    template <typename Reader> void readScreen(Reader&& read)
    {
        std::lock_guard lock(screenMutex_);
        windowHoldsScreen_ = true;
        read(static_cast<const TextScreen&>(screen_));
        windowHoldsScreen_ = false;
    }
    // The display went away under the window's thread, possibly while it
    // was reading the screen: that thread never comes back to let go of it
    // (window thread only).
    void releaseScreenFromLostWindow()
    {
        if (windowHoldsScreen_) {
            windowHoldsScreen_ = false;
            screenMutex_.unlock();
        }
    }
    // From now on each line is also written to standard output, as the
    // terminal console would: a script reads it there, or the window can no
    // longer show it. Calling it again changes nothing.
    void continueOnTerminal();
    void pause() { paused_.store(true); }
    void resume() { paused_.store(false); }
    bool paused() const { return paused_.load(); }
    // True once the main sequence has ended its run and will touch nothing more.
    bool workerFinished() const { return workerFinished_.load(); }
    int runStatus() const { return runStatus_.load(); }

private:
    void ringBell();

    RunRequests& requests_;
    WindowBackend& window_;
    std::mutex screenMutex_;
    std::unique_lock<std::mutex>* printingLock_ = nullptr;
    bool windowHoldsScreen_ = false; // window thread only
    std::atomic<bool> continueOnTerminal_{false};
    TerminalCharset terminalCharset_ = TerminalCharset::utf8;
    TextScreen screen_;
    std::atomic<bool> paused_{false};
    std::atomic<bool> workerFinished_{false};
    std::atomic<int> runStatus_{0};
};

} // namespace console
