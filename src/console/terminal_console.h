#pragma once

#include <functional>

#include "run/report_console.h"
#include "run/run_requests.h"

// The report on standard output, for when no window can be seen: a headless
// box, a script, a log. Runs the main sequence on the calling thread and ends
// the process when it is done.
[[noreturn]] void runInTerminalConsole(RunRequests& requests, const std::function<void(ReportConsole&)>& mainSequence);
