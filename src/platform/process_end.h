#pragma once

namespace platform {

// What a process ending at once would leave behind outside itself (the sign
// library's serial line, still set up and kept exclusive), to be put back
// first. Called from a stop signal's handler too: it may only do what is
// safe there.
using EndingRoutine = void (*)();

// Every ending below, and a stop signal's ending at once, runs `routine`
// first from now on.
void runBeforeEnding(EndingRoutine routine);

// Runs the routine given, if any (for the endings of the stop signals).
void runEndingRoutine();

// Ends the whole process at once with the given status, from any thread,
// after flushing standard output and standard error. No exit handlers run,
// so nothing is torn down under a thread that is still drawing.
[[noreturn]] void endProcess(int exitStatus);

} // namespace platform
