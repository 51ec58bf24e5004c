/*
 * Builds the table that drives the whole command line: each entry names an option, says whether it
 * takes a value, carries its help paragraph and points at a function that checks the value and
 * stores it in Options. The helpers here are those functions: each parses one kind of value,
 * refuses bad text by setting `error` with the value escaped, and returns false. options.cpp reads
 * the table both to drive getopt_long and to write --help, so the table's order is the order
 * --help lists.
 */
#include "main/option_table.h"

#include "common/byte_escape.h"
#include "common/hex_digits.h"
#include "memory/sign_model.h"

namespace signemu {
namespace {

// Accepts only 1 to 9 decimal digits, with no sign or blanks. Nine digits reach at most 999999999,
// which fits in any unsigned long, so the sum below cannot overflow; '0000000001' is refused for
// its length even though its value is 1.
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

// Refuses only the empty value, so --socket= gives "--socket needs a non-empty path"; `name` and
// `what` serve only that message, and any other text is stored as given.
bool takePath(std::string& field, const char* name, const std::string& value, const char* what, std::string& error)
{
    if (value.empty()) {
        error = std::string(name) + " needs a non-empty " + what;
        return false;
    }
    field = value;
    return true;
}

// The largest unsigned long, passed as `highest` where an option has no upper bound: no count
// parseCount returns can exceed it.
constexpr unsigned long noLimit = ~0UL;

// Stores a count only when it lies in lowest..highest. For --strip-frames 0 the parse gives 0,
// below the lowest of 1, so the error reads "--strip-frames takes a positive number up to 200, not
// '0'"; text that is not digits gets the same message, since `rule` is the whole first half of it.
bool takeCount(unsigned long& field, const std::string& value, unsigned long lowest, unsigned long highest,
    const char* rule, std::string& error)
{
    const auto count = parseCount(value);
    if (!count || *count < lowest || *count > highest) {
        error = std::string(rule) + ", not '" + escapeBytes(value) + "'";
        return false;
    }
    field = *count;
    return true;
}

bool takeAddress(Options& options, const std::string& value, std::string& error)
{
    // Only exactly two characters reach parseHex, so '0' or '000' are refused before it is asked.
    const auto address = value.size() == 2 ? parseHex(value) : std::nullopt;
    if (!address) {
        error = "--address takes two hex digits (00 to FF), not '" + escapeBytes(value) + "'";
        return false;
    }
    options.address = *address;
    return true;
}

bool takeModel(Options& options, const std::string& value, std::string& error)
{
    const auto model = modelFromName(value);
    if (!model) {
        // The accepted names in the message come from modelNames(), not from this text.
        error = "--model takes " + modelNames() + ", not '" + escapeBytes(value) + "'";
        return false;
    }
    options.model = *model;
    return true;
}

bool takeLineSettings(Options& options, const std::string& value, std::string& error)
{
    const auto line = parseSerialLine(value);
    if (!line) {
        error = "--line-settings takes BAUD,FORMAT such as 9600,7E1 (baud 1200 to 38400; data bits 7 or 8, parity N, "
                "E or O, stop bits 1 or 2), not '"
            + escapeBytes(value) + "'";
        return false;
    }
    // Copies the four parsed fields one by one, not a whole struct, so `paced`, cleared by
    // --no-line-pacing, keeps its value whichever of the two options comes first.
    options.serialLine.baud = line->baud;
    options.serialLine.dataBits = line->dataBits;
    options.serialLine.parity = line->parity;
    options.serialLine.stopBits = line->stopBits;
    return true;
}

bool takeTcp(Options& options, const std::string& value, std::string& error)
{
    // The parsed address, or nullopt on bad text, goes straight into Options; the caller stops
    // parsing on false, so a refused value is never used.
    options.tcp = parseTcpAddress(value);
    if (!options.tcp)
        error = "--tcp takes PORT (on 127.0.0.1) or HOST:PORT, port 0 to 65535, not '" + escapeBytes(value) + "'";
    return options.tcp.has_value();
}

// Always true, so the value-less lambdas in the table can hand back its result as their own.
bool setFlag(bool& field)
{
    field = true;
    return true;
}

} // namespace

// clang-format off
const std::vector<OptionEntry>& optionTable()
{
    using S = std::string;
    // Made once, on the first call. Each entry's `take` is a plain function pointer, so every
    // lambda here must capture nothing. options.cpp maps getopt codes back through this table by
    // index, so reordering entries changes only --help's order. The last three entries end with
    // false: they stay out of the synopsis, and usageText gives them their own usage lines.
    // Defaults quoted in help texts are plain text, not read from Options, so a changed default
    // must be changed in both.
    static const std::vector<OptionEntry> table = {
        {"socket", 0, "PATH", "socket to listen on (default $XDG_RUNTIME_DIR/sign-emulator.sock, or /tmp/sign-emulator-<uid>/sign-emulator.sock)",
            [](Options& o, const S& v, S& e) { return takePath(o.socketPath, "--socket", v, "path", e); }},
        {"address", 0, "HH", "this sign's address, two hex digits (default 00)", takeAddress},
        {"headless", 0, nullptr, "no window", [](Options& o, const S&, S&) { return setFlag(o.headless); }},
        {"terminal", 0, nullptr, "draw the sign live in this terminal instead of a window (24-bit colour when COLORTERM is truecolor or 24bit, else 256 colours), the log under it",
            [](Options& o, const S&, S&) { return setFlag(o.terminal); }},
        {"state-json", 0, "FILE", "write the sign's memory as JSON after each transmission",
            [](Options& o, const S& v, S& e) { return takePath(o.outputs.stateJsonPath, "--state-json", v, "file name", e); }},
        {"snapshot", 0, "FILE.png", "write a PNG of the display (animation held at its first frame) after each transmission",
            [](Options& o, const S& v, S& e) { return takePath(o.outputs.snapshotPath, "--snapshot", v, "file name", e); }},
        {"snapshot-strip", 0, "FILE.png", "write a PNG of the display's first N frames, one under another, MS milliseconds apart, after each transmission",
            [](Options& o, const S& v, S& e) { return takePath(o.outputs.stripPath, "--snapshot-strip", v, "path", e); }},
        {"animation", 0, "FILE.gif", "write one full turn of the show (every page with its transitions, real frame timings) as an animated GIF after each transmission; at most 1000 frames and 120 s",
            [](Options& o, const S& v, S& e) { return takePath(o.outputs.animationPath, "--animation", v, "file name", e); }},
        {"snapshot-whole", 0, "FILE.png", "write a PNG of every page's whole text, wrapped into rows of 480 LED columns (at most 48 rows), after each transmission",
            [](Options& o, const S& v, S& e) { return takePath(o.outputs.wholePath, "--snapshot-whole", v, "file name", e); }},
        {"strip-frames", 0, "N", "frames in the strip (default 8, at most 200)",
            [](Options& o, const S& v, S& e) { return takeCount(o.outputs.stripFrames, v, 1, 200, "--strip-frames takes a positive number up to 200", e); }},
        {"strip-step", 0, "MS", "time between the strip's frames (default 250)",
            [](Options& o, const S& v, S& e) { return takeCount(o.outputs.stripStepMs, v, 1, noLimit, "--strip-step takes a positive number", e); }},
        {"serial", 0, "PATH", "also be a sign on a serial port: make a pseudo-terminal and link it at PATH, for clients that open a serial device",
            [](Options& o, const S& v, S& e) { return takePath(o.serialPath, "--serial", v, "path", e); }},
        {"line-settings", 0, "BAUD,FORMAT", "how the serial port is set (default 9600,7E1); a client that sets another speed or stop bits (or, with --rfc2217, data bits or parity) is logged",
            takeLineSettings},
        {"no-line-pacing", 0, nullptr, "take and answer bytes on the serial port (and the --rfc2217 TCP face) at once, not at the line's speed",
            [](Options& o, const S&, S&) { o.serialLine.paced = false; return true; }},
        {"tcp", 0, "[HOST:]PORT", "also listen on TCP, as a serial device server would (raw bytes; default host 127.0.0.1; port 0 picks a free one; anyone who can reach another address may write to the sign)",
            takeTcp},
        {"rfc2217", 0, nullptr, "the TCP face speaks Telnet with COM-port control (RFC 2217), as a serial device server in that mode: for rfc2217:// clients; their line settings are logged and compared with --line-settings, and paced unless --no-line-pacing",
            [](Options& o, const S&, S&) { return setFlag(o.rfc2217); }},
        {"exit-after", 0, "N", "end after N connections",
            [](Options& o, const S& v, S& e) { return takeCount(o.exitAfter, v, 1, noLimit, "--exit-after takes a positive number of connections", e); }},
        {"busy-after-config", 0, "MS", "lose (and log) input for MS milliseconds after a memory configuration, as a real sign does (default 0: off)",
            [](Options& o, const S& v, S& e) { return takeCount(o.busyAfterConfigMs, v, 0, 60000, "--busy-after-config takes milliseconds from 0 to 60000", e); }},
        {"packet-timeout", 0, "MS", "drop a frame whose sender pauses longer than MS inside it, as a sign does (default 1000; 0: wait for ever)",
            [](Options& o, const S& v, S& e) { return takeCount(o.packetTimeoutMs, v, 0, 60000, "--packet-timeout takes milliseconds from 0 to 60000", e); }},
        {"memory-pool", 0, "BYTES", "the memory the files and pictures share, reported to reads (default 30720, 1024 to 65535)",
            [](Options& o, const S& v, S& e) { return takeCount(o.memoryPoolBytes, v, 1024, 65535, "--memory-pool takes bytes from 1024 to 65535", e); }},
        {"model", 0, "NAME", "the sign's model, for its characters above 0x7F and its character sets: prism (default), 1036 or classic",
            takeModel},
        {"print-env", 0, nullptr, "print the shell line that exports BETABRITE_SIGN_SOCKET for the socket it would listen on (for eval), and exit",
            [](Options& o, const S&, S&) { return setFlag(o.printEnv); }, false},
        {"help", 'h', nullptr, "print this help and exit", [](Options& o, const S&, S&) { return setFlag(o.help); }, false},
        {"version", 0, nullptr, "print the version and exit", [](Options& o, const S&, S&) { return setFlag(o.version); }, false},
    };
    return table;
}
// clang-format on

} // namespace signemu
