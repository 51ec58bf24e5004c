#pragma once

namespace signemu {

// SIGINT, SIGTERM and SIGHUP (unless ignored) ask the emulator to stop; SIGPIPE is ignored, so a
// sender that left is an error on its connection, not the end of the program.
void installStopSignals();
bool stopRequested();

} // namespace signemu
