#pragma once

namespace console {

// True when the report shown in the window is also written to standard
// output, in the terminal's form, for the script that started the program to
// read. Asked once, before the run starts.
bool windowReportCopiedToOutput();

} // namespace console
