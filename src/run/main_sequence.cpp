#include "run/main_sequence.h"

#include <utility>

#include "common/exit_status.h"
#include "protocol/display_properties.h"
#include "protocol/sign_frames.h"
#include "run/banner.h"
#include "run/run_notices.h"

namespace {

// The run's state and the two things done after every action of the script:
// report a line, and look at the stop request.
class Script {
public:
    explicit Script(ReportConsole& console) : console_(console) {}

    // The check between two actions. A stop ends the run here, so the
    // action before it has always run to its end.
    void check()
    {
        if (console_.stopRequested()) {
            console_.endRun(exit_status::stopped);
        }
    }

    void print(const ByteString& line)
    {
        console_.writeLine(line);
        check();
    }
    void print(std::string_view text) { print(ByteString(text)); }
    void print(std::string_view label, const ByteString& value)
    {
        ByteString line;
        line.reserve(label.size() + value.size());
        print(line.append(label).append(value));
    }

private:
    ReportConsole& console_;
};

} // namespace

// The run's whole script in one straight pass, step by step as the report
// shows it: split up, the order of its lines and checks could not be read
// in one place.
// NOLINTNEXTLINE(readability-function-size)
void runMainSequence(ByteString commandLineText, ReportConsole& console, SignLibraryBinder bind)
{
    Script script(console);
    DisplayProperties properties;
    ByteString syncPrefix;
    ByteString bbString;

    // 1. Nothing is reported before the library is bound: a missing one ends
    //    the run with a critical error.
    const SignLibrary library = bind();
    script.check();

    // 2. Defaults.
    syncPrefix = buildSyncPrefix();
    script.check();
    properties.displayMode = ByteString("a");
    script.check();
    properties.displayColor = ByteString("\x1C"
                                         "Z40FFFF");
    script.check();
    properties.displayText = builtInBanner();
    script.check();

    // 3. The typed message replaces the banner.
    const bool messageTyped = commandLineText.size() > 0;
    script.check();
    if (messageTyped) {
        properties.displayText = std::move(commandLineText);
        script.check();
    } else {
        script.print("Type your custom message after the command line call to this program");
    }

    // Beside the report, before any frame goes out: what the sign will not
    // keep or not show as typed.
    warnAboutMessage(properties);

    // 4-8.
    script.print("DISPLAY PROPERTIES");
    script.print("Display Mode = ", properties.displayMode);
    script.print("Display Color = ", properties.displayColor);
    script.print("Display Text = ", properties.displayText);
    script.print("");

    // 9-10. A failed open is reported and closed, then the run goes on as if
    //       the link were open.
    script.print("Attempting to open USB");
    const bool linkOpen = openLink(library);
    script.check();
    script.check(); // after the test of the open result, before its branch
    if (!linkOpen) {
        script.print("There was a problem opening the USB connection");
        closeLink(library);
        script.check();
    } else {
        script.print("USB Connection Successful");
    }

    // 11-18. The memory-configuration frame.
    script.print("");
    script.print("Allocating 2000 bytes memory");
    script.print("build memory allocation string");
    bbString = buildMemoryConfigurationFrame(syncPrefix);
    script.check();
    script.print("string built.  write string to sign");
    script.print(bbString);
    // A failed write changes nothing in the script; it only decides the exit status.
    const bool configurationTaken = writeFrame(library, bbString);
    script.check();
    script.print("string write complete");

    // 19-21. The text frame.
    bbString = buildTextFrame(syncPrefix, properties);
    script.check();
    script.print("Write bbString = ", bbString);
    const bool textTaken = writeFrame(library, bbString);
    script.check();

    // 22-25.
    script.print("Close USBBulk Device");
    script.print("");
    closeLink(library);
    script.check();
    // A failed run reads like a good one in the report: the last line on
    // standard error says what did not happen.
    const SendOutcome outcome{linkOpen, configurationTaken, textTaken};
    tellFailure(outcome);
    if (!linkOpen) {
        console.endRun(exit_status::openFailed);
    } else {
        console.endRun(configurationTaken && textTaken ? exit_status::sent : exit_status::writeFailed);
    }
}
