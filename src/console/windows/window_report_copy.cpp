#include "console/window_report_copy.h"

#include "platform/standard_output.h"

namespace console {

// A desktop program always shows its window, so a script that started it
// would otherwise see nothing of the report: when standard output goes to a
// file or a pipe, the report goes there too.
bool windowReportCopiedToOutput() { return platform::standardOutputRedirected(); }

} // namespace console
