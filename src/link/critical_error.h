#pragma once

#include <string>

// The two failures that end a run before anything is reported.
enum class CriticalError {
    libraryMissing = 259,
    entryPointMissing = 260,
};

// The text shown for an error; it names neither the library nor the entry point.
const char* criticalErrorText(CriticalError error);

// Tells the user (a message box where a display is there, and always standard
// error, so a headless run's log has it) and ends the process with the
// critical-error exit status. `advice`, when given, follows the error's text
// on standard error as a line of its own: which file, where it was looked
// for, what is missing.
[[noreturn]] void raiseCriticalError(CriticalError error, const std::string& advice = {});
