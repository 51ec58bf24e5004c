#pragma once

#include "common/byte_string.h"

// What the main sequence needs of whatever shows its report: a window, or the
// terminal when no window can be seen.
class ReportConsole {
public:
    virtual ~ReportConsole() = default;

    // Shows the bytes, control bytes included, then one line break.
    virtual void writeLine(const ByteString& line) = 0;

    // The check made between two actions of the script: true once a stop has
    // been requested. A paused console holds the caller here until it resumes.
    virtual bool stopRequested() = 0;

    // Ends the run with the given exit status; never returns to the caller.
    // A stop raised by a signal overrides the status (see exit_status.h).
    [[noreturn]] virtual void endRun(int exitStatus) = 0;
};
