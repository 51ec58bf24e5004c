#pragma once

#include <string>

namespace signemu {

// The emulator's log on standard output, one line per event. Lines are
// flushed before the loop sleeps and before it ends (flushLog), so whoever
// reads the log sees each one as soon as its bytes are dealt with, while a
// fast sender's frames cost one write per read, not one per line.
void startLog();
void logLine(const std::string& line);
void flushLog();

} // namespace signemu
