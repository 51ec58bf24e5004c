#include "console/window_report_copy.h"

namespace console {

// A script that wants the report on standard output runs the program without
// a display, where the report goes to the terminal console; with a window the
// window alone shows it.
bool windowReportCopiedToOutput() { return false; }

} // namespace console
