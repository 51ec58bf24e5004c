#pragma once

#include <optional>
#include <string>
#include <vector>

#include "faces/serial_line.h"
#include "faces/tcp_listener.h"
#include "memory/sign_memory.h"
#include "outputs/output_files.h"

namespace signemu {

struct Options {
    std::string socketPath; // empty: the default place
    unsigned address = 0;   // this sign's address, 00..FF
    bool headless = false;
    bool terminal = false;         // draw the sign in the terminal instead of a window
    std::string serialPath;        // link to a pseudo-terminal made there; empty: none
    SerialLine serialLine;         // --line-settings, --no-line-pacing: how the serial face's line is set
    std::optional<TcpAddress> tcp; // --tcp: also listen there, as a serial device server would
    bool rfc2217 = false;          // the TCP face speaks Telnet with COM-port control
    OutputFiles outputs;
    unsigned long exitAfter = 0;          // 0: run until a signal
    unsigned long busyAfterConfigMs = 0;  // 0: input right after a memory configuration is not lost
    unsigned long packetTimeoutMs = 1000; // a longer pause inside a frame drops it; 0: never
    unsigned long memoryPoolBytes = defaultPoolBytes;
    SignModel model = defaultModel; // its characters above 0x7F and its character sets
    bool printEnv = false;          // print the shell line exporting the socket's path, and end
    bool help = false;
    bool version = false;
};

// Exit statuses, documented in --help.
inline constexpr int exitOk = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// Parses the command line; nullopt with `error` set on bad input.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);

// --help's text, made from the option table.
std::string usageText();

// The line after the error message on a bad command line.
std::string tryHelpText();

// What --version prints, GNU style: name, package and version, then the licence.
std::string versionText();

} // namespace signemu
