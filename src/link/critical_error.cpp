#include "link/critical_error.h"

#include <cstdio>

#include "common/exit_status.h"
#include "platform/message_box.h"
#include "platform/process_end.h"
#include "platform/stop_signals.h"

const char* criticalErrorText(CriticalError error)
{
    switch (error) {
    case CriticalError::libraryMissing:
        return "Cannot find dynamic library file";
    case CriticalError::entryPointMissing:
        return "Sub/Function does not exist in dynamic library";
    }
    return "Critical Error";
}

void raiseCriticalError(CriticalError error, const std::string& advice)
{
    const char* text = criticalErrorText(error);
    std::fprintf(stderr, "Critical Error: %s\n", text);
    if (!advice.empty()) {
        std::fprintf(stderr, "marqueon: %s\n", advice.c_str());
    }
    std::fflush(stderr);
    // The box waits for its OK; a caller's stop must not wait with it.
    platform::endAtOnceOnStopSignals();
    platform::showErrorBox("Critical Error", text);
    // The box also ends when a stop's handler takes it down, and this thread
    // may get here before that handler has ended the process: the stop wins.
    platform::endAtOnceOnStopSignals();
    platform::endProcess(exit_status::criticalError);
}
