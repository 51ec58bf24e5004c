#include "platform/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "common/exit_status.h"
#include "platform/process_end.h"

namespace platform {

namespace {

std::atomic<StopSignalHandler> stopHandler{nullptr};
std::atomic<bool> endAtOnce{false};
// The first stop's signal number, 0 until one comes.
std::atomic<int> firstStopSignal{0};

// Each control event is passed on as the C runtime's signal for it, so the
// exit status follows the same rule as on POSIX (128 plus the number):
// Ctrl+C is SIGINT (130), Ctrl+Break SIGBREAK (149), and the console
// closing, log-off and shut-down SIGTERM (143).
int signalFor(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default:
        return SIGTERM;
    }
}

BOOL WINAPI onControlEvent(DWORD event)
{
    const int signalNumber = signalFor(event);
    // Recorded before endAtOnce is read, as endAtOnceOnStopSignals stores
    // endAtOnce before reading this, so a stop racing with it is never lost.
    int none = 0;
    firstStopSignal.compare_exchange_strong(none, signalNumber);
    if (endAtOnce.load()) {
        runEndingRoutine();
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_status::forSignal(signalNumber)));
    }
    if (const StopSignalHandler handler = stopHandler.load()) {
        handler(signalNumber);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process as soon as this returns; hold it here
        // so the run can finish the library call it is in and end itself.
        // The system's own grace period still bounds the wait.
        Sleep(INFINITE);
    }
    return TRUE;
}

} // namespace

void raiseStopOnSignals(StopSignalHandler handler)
{
    stopHandler.store(handler);
    // A desktop program gets no console of its own. Started from one (a
    // command prompt, a batch file waiting for it), it joins that console,
    // so that Ctrl+C, Ctrl+Break and the console closing reach it as they
    // reach a console program. Its standard streams stay as they were given.
    AttachConsole(ATTACH_PARENT_PROCESS);
    // Called on a thread of the system's own, at any moment; it only stores
    // lock-free atomics, as a POSIX signal handler would.
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void endAtOnceOnStopSignals()
{
    endAtOnce.store(true);
    if (const int signalNumber = firstStopSignal.load(); signalNumber != 0) {
        runEndingRoutine();
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_status::forSignal(signalNumber)));
    }
}

} // namespace platform
