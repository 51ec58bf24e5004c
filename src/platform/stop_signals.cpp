#include "platform/stop_signals.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

#include "common/exit_status.h"
#include "platform/message_box.h"

namespace platform {

namespace {

std::atomic<StopSignalHandler> stopHandler{nullptr};
std::atomic<bool> endAtOnce{false};

extern "C" void onStopSignal(int signalNumber)
{
    if (endAtOnce.load()) {
        closeErrorBoxFromSignalHandler();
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
    stopHandler.store(handler);

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls, so a signal does not break a USB
    // transfer or a write that is under way.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void endAtOnceOnStopSignals() { endAtOnce.store(true); }

} // namespace platform
