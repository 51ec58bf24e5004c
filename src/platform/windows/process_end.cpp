#include "platform/process_end.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

std::atomic<EndingRoutine> endingRoutine{nullptr};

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
    // As _exit does on POSIX: no exit handlers and no DLL detach routines,
    // so the sign library is not torn down under a thread still inside it.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitStatus));
    // TerminateProcess on the own process does not return; should it, leave
    // the ordinary way.
    ExitProcess(static_cast<UINT>(exitStatus));
}

} // namespace platform
