#include "main/event_log.h"

#include <cstdio>
#include <utility>

namespace signemu {
namespace {

std::function<void(const std::string&)>& logSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

} // namespace

void startLog()
{
    // Room for a whole read's worth of log lines between two flushes.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

void logLine(const std::string& line)
{
    if (logSink()) {
        logSink()(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void flushLog() { std::fflush(stdout); }

void setLogSink(std::function<void(const std::string&)> sink) { logSink() = std::move(sink); }

} // namespace signemu
