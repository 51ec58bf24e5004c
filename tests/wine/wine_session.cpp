/*
 * Sets up runs of Windows programs under a Wine session that was already started: session() reads
 * the display, prefix, loader and server once from the first lines of files in the session folder
 * and keeps them for the whole test run. wineRun and xdotool both call session(), so they throw
 * before starting any process when the session files are missing, and both use its display.
 * windowsPath needs no session and spells host paths as the program inside Wine sees them.
 */
#include "wine_session.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace wine_test {

namespace {

// The runner takes a path, not a name to look up on PATH.
std::string programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= with end clamped to the size also visits the entry after the last colon; empty
    // entries, as in "/usr/bin::", give a bare name without a parent and are skipped.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (!candidate.parent_path().empty() && std::filesystem::exists(candidate)) {
            return candidate.string();
        }
        start = end + 1;
    }
    // Falls back to the bare name when no folder of PATH holds the program.
    return name;
}

std::string firstLineOf(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    std::string line;
    if (!std::getline(stream, line)) {
        throw std::runtime_error("no Wine session: " + file.string() + " is missing (run wine_session.sh start)");
    }
    return line;
}

} // namespace

const WineSession& session()
{
    const std::filesystem::path folder(WINE_SESSION_FOLDER);
    // If a file is missing, the throw leaves this static unset, so the next call tries to read the
    // files again.
    static const WineSession current{firstLineOf(folder / "display"), firstLineOf(folder / "prefix-path"),
        firstLineOf(folder / "wine-loader"), firstLineOf(folder / "wineserver")};
    return current;
}

std::string windowsPath(const std::filesystem::path& path)
{
    // A relative path is first made absolute against the current folder, e.g. /tmp/run/a.log
    // becomes Z:\tmp\run\a.log.
    std::string text = "Z:" + std::filesystem::absolute(path).string();
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
    return text;
}

test_support::ProcessOptions wineRun(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    test_support::ProcessOptions options;
    options.arguments = {session().loader, program.string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment["DISPLAY"] = session().display;
    options.environment["WAYLAND_DISPLAY"] = std::nullopt;
    options.environment["WINEPREFIX"] = session().prefix;
    options.environment["WINELOADER"] = session().loader;
    options.environment["WINESERVER"] = session().server;
    // Wine's own traces for a look at a failing test, e.g.
    // WINE_TEST_WINEDEBUG=+msgbox,+win,+event (they end up in standard error).
    const char* traces = std::getenv("WINE_TEST_WINEDEBUG");
    // Without the variable, "-all" turns all of Wine's traces off.
    options.environment["WINEDEBUG"] = traces != nullptr ? traces : "-all";
    options.environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    options.workingDirectory = std::filesystem::temp_directory_path().string();
    // A program start under Wine takes seconds on a loaded machine.
    options.timeout = std::chrono::seconds(90);
    return options;
}

std::string xdotool(const std::vector<std::string>& arguments)
{
    test_support::ProcessOptions options;
    options.arguments = {programOnPath("xdotool")};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment["DISPLAY"] = session().display;
    options.timeout = std::chrono::seconds(60);
    return test_support::runProcess(options).out;
}

} // namespace wine_test
