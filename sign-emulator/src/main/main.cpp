// sign-emulator: the sign's side of the wire, for people and tests without the hardware.

#include <cstdio>
#include <string>
#include <vector>

#include "common/byte_escape.h"
#include "main/emulator.h"
#include "main/options.h"
#include "main/print_env.h"
#include "main/standard_streams.h"

namespace {

// GNU style: the text on standard output, and a failure to write it (a closed
// or full output) is an error.
int printed(const std::string& text)
{
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? signemu::exitOk : signemu::exitFailure;
}

} // namespace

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
    if (options->help || options->version)
        return printed(options->help ? signemu::usageText() : signemu::versionText());
    if (options->printEnv) {
        const auto path = signemu::socketPath(*options, error);
        if (!path) {
            std::fprintf(stderr, "sign-emulator: %s\n", signemu::escapeBytes(error).c_str());
            return signemu::exitFailure;
        }
        return printed(signemu::exportLine(*path));
    }
    return signemu::runEmulator(*options);
}
