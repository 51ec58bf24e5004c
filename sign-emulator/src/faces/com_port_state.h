#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "faces/serial_line.h"

namespace signemu {

// A serial line as RFC 2217 sets it: a speed, 5 to 8 data bits, parity none,
// odd, even, mark or space, and 1, 1.5 or 2 stop bits.
struct ComPortLine {
    unsigned baud = 9600;
    unsigned dataSize = 7;
    char parity = 'E';       // N, O, E, M or S
    unsigned stopHalves = 2; // stop bits in halves: 2, 3 or 4

    // "9600,7E1", "4800,8N1.5".
    std::string text() const;
    // Start bit, data bits, parity bit, stop bits.
    std::chrono::nanoseconds characterTime() const;
    // The same line as the sign's, as a sign's set-up menu gives it.
    bool sameAs(const SerialLine& line) const;
    bool operator==(const ComPortLine&) const = default;
};

ComPortLine comPortLineOf(const SerialLine& line);

// The COM port of a serial device server as its client sets it over RFC 2217:
// speed, data size, parity, stop size, the control lines and flow control.
// Each command gets the answer a server gives (the
// command + 100 with the value it now holds; a value 0 asks for it). This
// knows the commands and their values, not how Telnet frames them.
class ComPortState {
public:
    explicit ComPortState(const SerialLine& start) : line_(comPortLineOf(start)) {}

    struct Outcome {
        std::optional<unsigned char> answerCommand; // set when the command is answered
        std::string answerValue;
        std::string note;          // what to log: a setting taken or refused; empty: nothing
        bool purgeAnswers = false; // the client asked to drop what waits to go to it
    };
    // One command: the bytes of a COM-port subnegotiation after the option.
    Outcome take(std::string_view command);

    const ComPortLine& line() const { return line_; }
    // The client asked that no data come to it until it resumes.
    bool suspended() const { return suspended_; }

private:
    void setBaud(std::string_view value, Outcome& outcome);
    void setSmallValue(unsigned char command, unsigned char value, Outcome& outcome);
    void setControl(unsigned char value, Outcome& outcome);

    ComPortLine line_;
    unsigned char outboundFlow_ = 1; // none
    unsigned char inboundFlow_ = 14; // none
    unsigned char breakState_ = 6;   // off
    unsigned char dtr_ = 8;          // on
    unsigned char rts_ = 11;         // on
    bool suspended_ = false;
};

} // namespace signemu
