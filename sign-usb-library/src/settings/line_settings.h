// How a serial line is set up and where the sign is, as serial tools write them.
#pragma once

#include <optional>
#include <string>

namespace betabrite {

// "9600,7E1": speed, then data bits, parity (N, E or O) and stop bits.
struct LineSettings {
    unsigned baud = 9600;
    unsigned dataBits = 7;
    char parity = 'E';
    unsigned stopBits = 1;

    // Bits on the wire per byte: start bit, data, parity, stop bits.
    unsigned bitsPerCharacter() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
    std::string text() const;
};

// Parses BETABRITE_SIGN_LINE_SETTINGS; on a bad value returns nothing and sets `error` to one line.
std::optional<LineSettings> parseLineSettings(const std::string& text, std::string& error);

// Where the sign is on a line: a serial device, or a TCP serial server.
struct LineAddress {
    enum class Kind { device, socket, rfc2217 };
    Kind kind = Kind::device;
    std::string path; // device: the absolute path
    std::string host; // socket / rfc2217: host name or address (IPv6 without brackets)
    unsigned port = 0;
    std::string text; // as the user gave it, for reason lines
};

// Parses BETABRITE_SIGN_LINE: /dev/..., socket://HOST:PORT or rfc2217://HOST:PORT ([v6]:PORT too).
std::optional<LineAddress> parseLineAddress(const std::string& text, std::string& error);

} // namespace betabrite
