// marqueon: puts the message typed after its name on the LED sign.

#include <utility>
#include <vector>

#include "console/terminal_console.h"
#include "console/window_console.h"
#include "platform/broken_pipe.h"
#include "platform/executable_folder.h"
#include "platform/standard_streams.h"
#include "platform/stop_signals.h"
#include "run/command_line_text.h"
#include "run/main_sequence.h"
#include "run/run_requests.h"

namespace {

RunRequests requests;

} // namespace

int main(int argc, char** argv)
{
    platform::openClosedStandardStreams();
    platform::changeToExecutableFolder();
    platform::surviveBrokenPipes();
    platform::raiseStopOnSignals([](int signalNumber) { requests.raiseBySignal(signalNumber); });

    // The shell has already split the command line: the arguments are the
    // tokens, with the program's own path first.
    // The split arguments are let go once joined, so a long message is held once.
    ByteString commandLineText = [argc, argv] {
        std::vector<ByteString> arguments;
        arguments.reserve(static_cast<std::size_t>(argc));
        for (int index = 0; index < argc; ++index) {
            arguments.emplace_back(argv[index]);
        }
        return formCommandLineText(arguments);
    }();

    // The run happens once: it takes the text over.
    auto mainSequence
        = [&commandLineText](ReportConsole& console) { runMainSequence(std::move(commandLineText), console); };
    // The report goes to a window when someone can see it, else to the terminal.
    if (windowCanBeSeen()) {
        runInWindowConsole(requests, mainSequence);
    } else {
        runInTerminalConsole(requests, mainSequence);
    }
}
