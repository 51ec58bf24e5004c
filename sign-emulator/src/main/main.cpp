// sign-emulator: the sign's side of the wire, for people and tests without the hardware.

#include <cstdio>
#include <string>
#include <vector>

#include "main/emulator.h"
#include "main/options.h"
#include "main/standard_streams.h"

int main(int argc, char** argv)
{
    if (!signemu::openClosedStandardStreams())
        return signemu::exitFailure;
    std::string error;
    const auto options = signemu::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "sign-emulator: %s\n%s", error.c_str(), signemu::tryHelpText().c_str());
        return signemu::exitUsage;
    }
    if (options->help || options->version) {
        const std::string text = options->help ? signemu::usageText() : signemu::versionText();
        // GNU style: the text on standard output, and a failure to write it
        // (a closed or full output) is an error.
        const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? signemu::exitOk : signemu::exitFailure;
    }
    return signemu::runEmulator(*options);
}
