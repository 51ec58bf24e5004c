#include "platform/stop_signals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "common/exit_status.h"
#include "platform/message_box.h"
#include "platform/process_end.h"

namespace platform {

namespace {

std::atomic<StopSignalHandler> stopHandler{nullptr};
std::atomic<bool> endAtOnce{false};
std::atomic<int> stopSignalsSeen{0};
// The first stop signal's number, 0 until one comes.
std::atomic<int> firstStopSignal{0};

extern "C" void onStopSignal(int signalNumber)
{
    // A box's process inherits this handler until it ignores stop signals.
    if (inErrorBoxChild()) {
        return;
    }
    // Recorded before endAtOnce is read, as endAtOnceOnStopSignals stores
    // endAtOnce before reading this: whichever comes second sees the other,
    // so a signal racing with that call is never lost between them.
    int none = 0;
    firstStopSignal.compare_exchange_strong(none, signalNumber);
    // The first stop lets the step in progress finish; a second one is the
    // user insisting (a call that hangs, a sign that never answers), and ends
    // the process here and now.
    const bool insisting = stopSignalsSeen.fetch_add(1) > 0;
    if (endAtOnce.load() || insisting) {
        closeErrorBoxFromSignalHandler();
        // Even in the middle of a library call: the serial line goes back
        // as it was found, or the next run finds it taken.
        runEndingRoutine();
        _exit(exit_status::forSignal(signalNumber));
    }
    if (const StopSignalHandler handler = stopHandler.load()) {
        handler(signalNumber);
    }
}

} // namespace

void raiseStopOnSignals(StopSignalHandler handler)
{
    static_assert(std::atomic<StopSignalHandler>::is_always_lock_free);
    static_assert(std::atomic<int>::is_always_lock_free);
    stopHandler.store(handler);

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls, so a signal does not break a USB
    // transfer or a write that is under way.
    action.sa_flags = SA_RESTART;
    // SIGHUP too: a terminal or ssh session that goes away stops the run
    // between two steps, like any other stop, rather than mid-frame.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

void endAtOnceOnStopSignals()
{
    endAtOnce.store(true);
    if (const int signalNumber = firstStopSignal.load(); signalNumber != 0) {
        runEndingRoutine();
        std::fflush(stderr);
        _exit(exit_status::forSignal(signalNumber));
    }
}

} // namespace platform
