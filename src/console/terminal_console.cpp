#include "console/terminal_console.h"

#include <cstdio>

#include "console/terminal_rendering.h"
#include "platform/process_end.h"

namespace {

class TerminalConsole final : public ReportConsole {
public:
    explicit TerminalConsole(RunRequests& requests) : requests_(requests) {}

    void writeLine(const ByteString& line) override
    {
        const std::string text = renderLineForTerminal(line);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Line by line, so a watching script or log sees each step as it happens.
        std::fflush(stdout);
    }

    bool stopRequested() override { return requests_.stop.load(); }

    [[noreturn]] void endRun(int exitStatus) override
    {
        requests_.end.store(true);
        platform::endProcess(finalExitStatus(exitStatus, requests_));
    }

private:
    RunRequests& requests_;
};

} // namespace

void runInTerminalConsole(RunRequests& requests, const std::function<void(ReportConsole&)>& mainSequence)
{
    TerminalConsole console(requests);
    mainSequence(console);
    // The main sequence always ends through endRun; this is only reached if
    // it returned, which counts as a finished run.
    console.endRun(0);
}
