#pragma once

#include <functional>

#include "run/report_console.h"
#include "run/run_requests.h"

// True when a window opened now would be seen by a person: on Linux, a
// display is named and the video driver that came up draws on it (not an
// invisible offscreen or dummy one), and the video system is left started
// when true; on Windows, always.
bool windowCanBeSeen();

// The report in an 80x25 text-screen window. The main sequence runs on a
// worker thread while the calling thread draws the window and answers its
// keys; the process ends when the run does. Call windowCanBeSeen() first.
[[noreturn]] void runInWindowConsole(RunRequests& requests, const std::function<void(ReportConsole&)>& mainSequence);
