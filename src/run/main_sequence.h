#pragma once

#include "common/byte_string.h"
#include "link/sign_library.h"
#include "run/report_console.h"

// How the run gets its sign library; the real one loads it from disk.
using SignLibraryBinder = SignLibrary (*)();

// The whole run, one straight pass: bind the sign library, report the display
// properties, open the link, send the memory-configuration frame and the text
// frame, close the link, end. Between any two actions it looks at the stop
// request. Ends through console.endRun(); never returns. The text is taken
// over, so a long message is not copied.
void runMainSequence(ByteString commandLineText, ReportConsole& console, SignLibraryBinder bind = bindSignLibrary);
