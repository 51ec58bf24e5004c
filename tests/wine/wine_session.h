#pragma once

#include <filesystem>
#include <string>

#include "process.h"

namespace wine_test {

// The session that wine_session.sh started for this test run: its display,
// Wine prefix and the 64-bit Wine it runs (tests/wine/wine64.sh), read from
// the session folder.
struct WineSession {
    std::string display;
    std::string prefix;
    std::string loader;
    std::string server;
};
const WineSession& session();

// The Windows spelling of a path of this machine, as a Windows program
// under Wine reaches it (drive Z: is the root folder).
std::string windowsPath(const std::filesystem::path& path);

// Options that run a Windows program under the session's Wine, on its display.
test_support::ProcessOptions wineRun(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Runs xdotool on the session's display; its standard output.
std::string xdotool(const std::vector<std::string>& arguments);

} // namespace wine_test
