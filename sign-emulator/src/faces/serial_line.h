#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace signemu {

// How the sign's serial port is set, as a sign's own set-up menu would have it: "9600,7E1".
struct SerialLine {
    unsigned baud = 9600;
    unsigned dataBits = 7;
    char parity = 'E';
    unsigned stopBits = 1;
    // Bytes come in and answers go out no faster than the line would carry them.
    bool paced = true;

    // Start bit, data bits, parity bit, stop bits.
    unsigned bitsPerCharacter() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
    std::chrono::nanoseconds characterTime() const
    {
        return std::chrono::nanoseconds(1000000000LL * bitsPerCharacter() / baud);
    }
    std::string text() const;
};

// "BAUD,FORMAT": baud 1200 to 38400 as serial ports offer, format data bits (7, 8), parity (N, E, O), stop bits (1, 2).
std::optional<SerialLine> parseSerialLine(const std::string& text);

// The baud rate a termios speed code stands for; 0 when it is none of the line's speeds.
unsigned baudOfSpeed(unsigned long speedCode);
// The termios speed code for one of the line's baud rates.
unsigned long speedOfBaud(unsigned baud);

} // namespace signemu
