#pragma once

#include <functional>
#include <string>

namespace signemu {

// The emulator's log on standard output, one line per event. Lines are
// flushed before the loop sleeps and before it ends (flushLog), so whoever
// reads the log sees each one as soon as its bytes are dealt with, while a
// fast sender's frames cost one write per read, not one per line.
void startLog();
void logLine(const std::string& line);
void flushLog();

// Sends the log lines to `sink` instead of standard output (the terminal
// face shows them under the sign); an empty function: standard output again.
void setLogSink(std::function<void(const std::string&)> sink);

} // namespace signemu
