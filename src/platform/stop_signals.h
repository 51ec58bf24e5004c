#pragma once

#include "run/run_requests.h"

namespace platform {

// SIGINT and SIGTERM raise the stop request (and the end request, so a window
// console shuts down too) and record which signal did it. The run then ends
// at its next check; a library call in progress is never cut short.
void raiseStopOnSignals(RunRequests& requests);

} // namespace platform
