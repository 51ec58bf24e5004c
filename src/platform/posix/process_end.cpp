/*
 * Holds one ending routine, each runBeforeEnding call replacing the last, and runs it before the
 * process leaves through endProcess.
 */
#include "platform/process_end.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<EndingRoutine> endingRoutine{nullptr};
// Lock-free, so the signal handler may read it.
static_assert(std::atomic<EndingRoutine>::is_always_lock_free);

} // namespace

void runBeforeEnding(EndingRoutine routine) { endingRoutine.store(routine); }

void runEndingRoutine()
{
    if (const EndingRoutine routine = endingRoutine.load()) {
        routine();
    }
}

void endProcess(int exitStatus)
{
    runEndingRoutine();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitStatus);
}

} // namespace platform
