#include "platform/stop_signals.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

#include "platform/message_box.h"
#include "run/exit_status.h"

namespace platform {

namespace {

RunRequests* signalledRequests = nullptr;
std::atomic<bool> endAtOnce{false};

extern "C" void onStopSignal(int signalNumber)
{
    if (endAtOnce.load()) {
        closeErrorBoxFromSignalHandler();
        _exit(exit_status::forSignal(signalNumber));
    }
    // Only lock-free atomic stores: safe inside a signal handler.
    signalledRequests->stopSignal.store(signalNumber);
    signalledRequests->stop.store(true);
    signalledRequests->end.store(true);
}

} // namespace

void raiseStopOnSignals(RunRequests& requests)
{
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
    signalledRequests = &requests;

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
