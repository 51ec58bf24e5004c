#include "console/window_report_copy.h"

#include "platform/standard_output.h"

namespace console {

// A script that started the program reads its standard output, whether or not
// a window shows the report to a person: when that output goes to a file or a
// pipe, the report goes there too, on Linux as on Windows.
bool windowReportCopiedToOutput() { return platform::standardOutputRedirected(); }

} // namespace console
