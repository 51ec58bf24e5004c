#include "main/event_log.h"

#include <cstdio>

namespace signemu {

void startLog()
{
    // Room for a whole read's worth of log lines between two flushes.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

void logLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void flushLog() { std::fflush(stdout); }

} // namespace signemu
