/*
 * Parses command-line arguments into Options and supplies the help and version text. Arguments are
 * matched one by one. An option with a value takes the next argument through a lambda that also
 * advances the loop index. The first bad argument stops parsing, leaving a message in `error` and
 * returning nullopt. A repeated option overwrites the earlier value.
 */
#include "options.h"

#include "byte_escape.h"
#include "hex_digits.h"

namespace signemu {
namespace {

// Accepts only decimal digits, with no sign or spaces. The 9-digit limit keeps the largest value,
// 999999999, well inside a 32-bit unsigned long.
std::optional<unsigned long> parseCount(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value;
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Advancing i here stops the value from being read again as an argument. A missing value
        // sets the error and yields nullopt.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };
        // These take no value and only set a flag.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--socket") {
            const auto path = value();
            if (!path)
                return std::nullopt;
            if (path->empty()) {
                error = "--socket needs a non-empty path";
                return std::nullopt;
            }
            options.socketPath = *path;
        } else if (argument == "--address") {
            const auto text = value();
            if (!text)
                return std::nullopt;
            // Exactly two characters, then hex. Example: "7F" gives 127, while "7" or "007F" fail
            // the length check.
            const auto address = text->size() == 2 ? parseHex(*text) : std::nullopt;
            if (!address) {
                error = "--address takes two hex digits (00 to FF), not '" + escapeBytes(*text) + "'";
                return std::nullopt;
            }
            options.address = *address;
        } else if (argument == "--state-json" || argument == "--snapshot") {
            const auto path = value();
            if (!path)
                return std::nullopt;
            if (path->empty()) {
                error = argument + " needs a non-empty file name";
                return std::nullopt;
            }
            (argument == "--state-json" ? options.stateJsonPath : options.snapshotPath) = *path;
        } else if (argument == "--exit-after") {
            const auto text = value();
            if (!text)
                return std::nullopt;
            const auto count = parseCount(*text);
            // 0 is rejected here, so a given count always ends the run after that many
            // connections.
            if (!count || *count == 0) {
                error = "--exit-after takes a positive number of connections, not '" + escapeBytes(*text) + "'";
                return std::nullopt;
            }
            options.exitAfter = *count;
        } else if (argument == "--busy-after-config") {
            const auto text = value();
            if (!text)
                return std::nullopt;
            const auto milliseconds = parseCount(*text);
            // 0 is allowed and means off; values are capped at 60000 milliseconds.
            if (!milliseconds || *milliseconds > 60000) {
                error = "--busy-after-config takes milliseconds from 0 to 60000, not '" + escapeBytes(*text) + "'";
                return std::nullopt;
            }
            options.busyAfterConfigMs = *milliseconds;
        } else {
            // Anything else, including a bare word, is an error.
            error = "unknown argument '" + escapeBytes(argument) + "'";
            return std::nullopt;
        }
    }
    // With no arguments every field keeps its default.
    return options;
}

std::string usageText()
{
    // Lists the same options parseOptions accepts, and the exit statuses.
    return "Usage: sign-emulator [--socket PATH] [--address HH] [--headless]\n"
           "                     [--state-json FILE] [--snapshot FILE.png] [--exit-after N]\n"
           "                     [--busy-after-config MS]\n"
           "       sign-emulator --help | --version\n"
           "\n"
           "An emulated LED sign: listens on a Unix socket for what marqueon sends and\n"
           "shows it in a window (or, with --headless, only in its log).\n"
           "\n"
           "  --socket PATH       socket to listen on (default $XDG_RUNTIME_DIR/sign-emulator.sock,\n"
           "                      or /tmp/sign-emulator-<uid>/sign-emulator.sock)\n"
           "  --address HH        this sign's address, two hex digits (default 00)\n"
           "  --headless          no window\n"
           "  --state-json FILE   write the sign's memory as JSON after each transmission\n"
           "  --snapshot FILE     write a PNG of the display (animation held at its first frame)\n"
           "                      after each transmission\n"
           "  --exit-after N      end after N connections\n"
           "  --busy-after-config MS\n"
           "                      lose (and log) input for MS milliseconds after a memory\n"
           "                      configuration, as a real sign does (default 0: off)\n"
           "  -h, --help          print this help and exit\n"
           "      --version       print the version and exit\n"
           "\n"
           "Exit status: 0 done, 1 could not start or run, 2 bad command line.\n"
           "Export BETABRITE_SIGN_SOCKET=<the path it prints> before running marqueon.\n"
           "Full documentation: man sign-emulator\n";
}

std::string versionText()
{
    // The version macro must expand to a string literal, since it is joined by literal
    // concatenation.
    return "sign-emulator (marqueon) " MARQUEON_VERSION "\n"
           "Copyright (c) 2026 The marqueon developers\n"
           "License: MIT <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace signemu
