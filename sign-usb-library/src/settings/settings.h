// What the user chose through the environment: which sign, which way, how patient.
#pragma once

#include "settings/line_settings.h"

#include <optional>
#include <string>

namespace betabrite {

struct BusAddress {
    int bus = 0;
    int address = 0;
};

struct Settings {
    std::string socketPath;               // BETABRITE_SIGN_SOCKET; empty means real USB
    std::optional<BusAddress> busAddress; // BETABRITE_SIGN_DEVICE=BUS:ADDRESS
    std::optional<std::string> serial;    // BETABRITE_SIGN_SERIAL
    unsigned timeoutMs = 5000;            // BETABRITE_SIGN_TIMEOUT_MS
    unsigned gapMs = 250;                 // BETABRITE_SIGN_GAP_MS: least time between two writes
    unsigned settleMs = 1000;             // BETABRITE_SIGN_SETTLE_MS: least time after a memory configuration
    std::optional<LineAddress> line;      // BETABRITE_SIGN_LINE: a serial device or a TCP serial server
    LineSettings lineSettings;            // BETABRITE_SIGN_LINE_SETTINGS (default 9600,7E1)
    bool lineSettingsGiven = false;       // set explicitly: a TCP server's line is then known to be this
    bool verify = false;                  // BETABRITE_SIGN_VERIFY: read each file back after writing it
    bool keepConfiguration = false;       // BETABRITE_SIGN_KEEP_CONFIGURATION: skip a table the sign holds
};

// Reads the environment; on a malformed value tells why and returns nothing.
std::optional<Settings> readSettings();

// "BUS:ADDRESS" in decimal, e.g. "1:11" or "001:011".
std::optional<BusAddress> parseBusAddress(const std::string& text);

} // namespace betabrite
