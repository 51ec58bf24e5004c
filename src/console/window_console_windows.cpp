#include "console/window_console.h"

#include "console/terminal_console.h"

bool windowCanBeSeen() { return false; }

void runInWindowConsole(RunRequests& requests, const std::function<void(ReportConsole&)>& mainSequence)
{
    runInTerminalConsole(requests, mainSequence);
}
