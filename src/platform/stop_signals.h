#pragma once

namespace platform {

// Called from the signal handler with the signal's number: it may only do
// what is safe there (lock-free atomic stores).
using StopSignalHandler = void (*)(int signalNumber);

// The first stop signal (SIGINT, SIGTERM, or SIGHUP when the terminal goes
// away) calls `handler`, which raises the run's stop request. The run then
// ends at its next check; a library call in progress is never cut short. A
// second stop signal ends the process at once, with the status a program
// killed by that signal would have.
void raiseStopOnSignals(StopSignalHandler handler);

// From now on a stop signal ends the process at once, as the shell reports a
// program killed by it: for when the run has nothing left to finish and only
// waits for the user (a critical-error box waiting for its OK). A stop signal
// that came before this call, at any moment since the handler was installed,
// ends the process here: it would otherwise be lost, for its handler only
// raised a stop request that nobody looks at any more.
void endAtOnceOnStopSignals();

} // namespace platform
