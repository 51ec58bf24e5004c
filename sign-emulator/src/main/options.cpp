#include "main/options.h"

#include <algorithm>
#include <iterator>

#include "common/byte_escape.h"
#include "common/hex_digits.h"

namespace signemu {
namespace {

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

bool takePath(
    std::string& field, const std::string& name, const std::string& value, const char* what, std::string& error)
{
    if (value.empty()) {
        error = name + " needs a non-empty " + what;
        return false;
    }
    field = value;
    return true;
}

bool takeCount(unsigned long& field, const std::string& value, unsigned long lowest, unsigned long highest,
    const std::string& rule, std::string& error)
{
    const auto count = parseCount(value);
    if (!count || *count < lowest || *count > highest) {
        error = rule + ", not '" + escapeBytes(value) + "'";
        return false;
    }
    field = *count;
    return true;
}

bool takeAddress(unsigned& field, const std::string& value, std::string& error)
{
    const auto address = value.size() == 2 ? parseHex(value) : std::nullopt;
    if (!address) {
        error = "--address takes two hex digits (00 to FF), not '" + escapeBytes(value) + "'";
        return false;
    }
    field = *address;
    return true;
}

bool takeLineSettings(SerialLine& field, const std::string& value, std::string& error)
{
    const auto line = parseSerialLine(value);
    if (!line) {
        error = "--line-settings takes BAUD,FORMAT such as 9600,7E1 (baud 1200 to 38400; data bits 7 or 8, parity N, "
                "E or O, stop bits 1 or 2), not '"
            + escapeBytes(value) + "'";
        return false;
    }
    field.baud = line->baud;
    field.dataBits = line->dataBits;
    field.parity = line->parity;
    field.stopBits = line->stopBits;
    return true;
}

bool takeTcp(std::optional<TcpAddress>& field, const std::string& value, std::string& error)
{
    field = parseTcpAddress(value);
    if (!field)
        error = "--tcp takes PORT (on 127.0.0.1) or HOST:PORT, port 0 to 65535, not '" + escapeBytes(value) + "'";
    return field.has_value();
}

constexpr unsigned long noLimit = ~0UL;

// An option that takes a value: false (with `error` set) when the value will not do.
bool takeValue(Options& options, const std::string& name, const std::string& value, std::string& error)
{
    OutputFiles& outputs = options.outputs;
    if (name == "--socket")
        return takePath(options.socketPath, name, value, "path", error);
    if (name == "--serial")
        return takePath(options.serialPath, name, value, "path", error);
    if (name == "--snapshot-strip")
        return takePath(outputs.stripPath, name, value, "path", error);
    if (name == "--state-json")
        return takePath(outputs.stateJsonPath, name, value, "file name", error);
    if (name == "--snapshot")
        return takePath(outputs.snapshotPath, name, value, "file name", error);
    if (name == "--address")
        return takeAddress(options.address, value, error);
    if (name == "--line-settings")
        return takeLineSettings(options.serialLine, value, error);
    if (name == "--tcp")
        return takeTcp(options.tcp, value, error);
    if (name == "--strip-frames")
        return takeCount(outputs.stripFrames, value, 1, 200, name + " takes a positive number up to 200", error);
    if (name == "--strip-step")
        return takeCount(outputs.stripStepMs, value, 1, noLimit, name + " takes a positive number", error);
    if (name == "--exit-after")
        return takeCount(options.exitAfter, value, 1, noLimit, name + " takes a positive number of connections", error);
    if (name == "--packet-timeout")
        return takeCount(options.packetTimeoutMs, value, 0, 60000, name + " takes milliseconds from 0 to 60000", error);
    if (name == "--memory-pool")
        return takeCount(options.memoryPoolBytes, value, 1024, 65535, name + " takes bytes from 1024 to 65535", error);
    return takeCount(options.busyAfterConfigMs, value, 0, 60000, name + " takes milliseconds from 0 to 60000", error);
}

bool takesValue(const std::string& name)
{
    static const char* const names[] = {"--socket", "--serial", "--snapshot-strip", "--state-json", "--snapshot",
        "--address", "--strip-frames", "--strip-step", "--exit-after", "--busy-after-config", "--packet-timeout",
        "--memory-pool", "--line-settings", "--tcp"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--no-line-pacing") {
            options.serialLine.paced = false;
        } else if (!takesValue(argument)) {
            error = "unknown argument '" + escapeBytes(argument) + "'";
            return std::nullopt;
        } else if (i + 1 >= arguments.size()) {
            error = argument + " needs a value";
            return std::nullopt;
        } else if (!takeValue(options, argument, arguments[++i], error)) {
            return std::nullopt;
        }
    }
    return options;
}

std::string usageText()
{
    return "Usage: sign-emulator [--socket PATH] [--address HH] [--headless]\n"
           "                     [--state-json FILE] [--snapshot FILE.png] [--exit-after N]\n"
           "                     [--serial PATH] [--snapshot-strip FILE.png [--strip-frames N]\n"
           "                     [--strip-step MS]]\n"
           "                     [--busy-after-config MS] [--packet-timeout MS]\n"
           "                     [--memory-pool BYTES] [--tcp [HOST:]PORT]\n"
           "                     [--line-settings BAUD,FORMAT] [--no-line-pacing]\n"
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
           "  --snapshot-strip FILE  write a PNG of the display's first N frames, one under\n"
           "                      another, MS milliseconds apart, after each transmission\n"
           "  --strip-frames N    frames in the strip (default 8, at most 200)\n"
           "  --strip-step MS     time between the strip's frames (default 250)\n"
           "  --serial PATH       also be a sign on a serial port: make a pseudo-terminal and\n"
           "                      link it at PATH, for clients that open a serial device\n"
           "  --line-settings BAUD,FORMAT\n"
           "                      how the serial port is set (default 9600,7E1); a client that\n"
           "                      sets another speed or stop bits is logged\n"
           "  --no-line-pacing    take and answer bytes on the serial port at once, not at the\n"
           "                      line's speed\n"
           "  --tcp [HOST:]PORT   also listen on TCP, as a serial device server would (raw bytes;\n"
           "                      default host 127.0.0.1; port 0 picks a free one; anyone who\n"
           "                      can reach another address may write to the sign)\n"
           "  --exit-after N      end after N connections\n"
           "  --busy-after-config MS\n"
           "                      lose (and log) input for MS milliseconds after a memory\n"
           "                      configuration, as a real sign does (default 0: off)\n"
           "  --packet-timeout MS drop a frame whose sender pauses longer than MS inside it,\n"
           "                      as a sign does (default 1000; 0: wait for ever)\n"
           "  --memory-pool BYTES the memory files and pictures share, reported to reads\n"
           "                      (default 30720, 1024 to 65535)\n"
           "  -h, --help          print this help and exit\n"
           "      --version       print the version and exit\n"
           "\n"
           "Exit status: 0 done, 1 could not start or run, 2 bad command line.\n"
           "Export BETABRITE_SIGN_SOCKET=<the path it prints> before running marqueon.\n"
           "Full documentation: man sign-emulator\n";
}

std::string versionText()
{
    return "sign-emulator (marqueon) " MARQUEON_VERSION "\n"
           "Copyright (c) 2026 The marqueon developers\n"
           "License: MIT <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace signemu
