#pragma once

#include "run/run_requests.h"

namespace platform {

// SIGINT and SIGTERM raise the stop request (and the end request, so a window
// console shuts down too) and record which signal did it. The run then ends
// at its next check; a library call in progress is never cut short.
void raiseStopOnSignals(RunRequests& requests);

// From now on a stop signal ends the process at once, as the shell reports a
// program killed by it: for when the run has nothing left to finish and only
// waits for the user (a critical-error box waiting for its OK).
void endAtOnceOnStopSignals();

} // namespace platform
