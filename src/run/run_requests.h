#pragma once

#include <atomic>

#include "common/exit_status.h"

// The two requests that pass between the main sequence and the report console.
// Both only ever go from lowered to raised. They are lock-free atomics so a
// signal handler may raise them too.
struct RunRequests {
    std::atomic<bool> stop{false}; // console -> main sequence: end at the next check
    std::atomic<bool> end{false};  // main sequence -> console: the run is over
    // The signal that raised the stop, or 0 when the user at the console did.
    std::atomic<int> stopSignal{0};

    // A stop by a signal: only lock-free atomic stores, so a signal handler
    // may call it. The end request is raised too, so a window console shuts
    // down as well.
    void raiseBySignal(int signalNumber)
    {
        stopSignal.store(signalNumber);
        stop.store(true);
        end.store(true);
    }
};

// The status the process ends with: a stop raised by a signal is reported as
// the shell reports a program killed by it; otherwise the run's own status.
inline int finalExitStatus(int runStatus, const RunRequests& requests)
{
    const int signalNumber = requests.stopSignal.load();
    return signalNumber != 0 ? exit_status::forSignal(signalNumber) : runStatus;
}
