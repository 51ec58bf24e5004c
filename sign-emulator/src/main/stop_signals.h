#pragma once

namespace signemu {

// SIGINT, SIGTERM and SIGHUP (unless ignored) ask the emulator to stop; SIGPIPE is ignored, so a
// sender that left is an error on its connection, not the end of the program.
void installStopSignals();
// Once all is given back: from here a stop signal ends the process at once,
// whatever is still run on the way out (a sanitizer's leak check, which a
// hangup's SIGCONT can leave waiting forever with the process spinning).
void releaseStopSignals();
bool stopRequested();

} // namespace signemu
