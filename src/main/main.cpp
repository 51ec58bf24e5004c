// marqueon: puts the message typed after its name on the LED sign.

#include <utility>

#include "console/terminal_console.h"
#include "console/window_console.h"
#include "platform/broken_pipe.h"
#include "platform/executable_folder.h"
#include "platform/program_arguments.h"
#include "platform/standard_output.h"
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
    // First of all, so a stop at any moment of start-up is seen: before
    // this, a signal still ends the process at once, by its default action.
    platform::raiseStopOnSignals([](int signalNumber) { requests.raiseBySignal(signalNumber); });
    platform::openClosedStandardStreams();
    platform::changeToExecutableFolder();
    platform::surviveBrokenPipes();
    platform::makeStandardStreamsBinary();

    // The command line's tokens, with the program's own path first; the split
    // tokens are let go once joined, so a long message is held once.
    ByteString commandLineText = formCommandLineText(platform::programArguments(argc, argv));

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
