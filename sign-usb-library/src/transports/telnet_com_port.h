// Telnet with the COM-port control option (RFC 2217): what a serial device server in that
// mode needs to hear, and the data picked out of what it sends.
#pragma once

#include "settings/line_settings.h"

#include <string>
#include <string_view>

namespace betabrite {

// What the client says first: binary both ways, no go-ahead, COM-port control, then the line's
// speed, data size, parity and stop size.
std::string comPortOpening(const LineSettings& line);

// The data with every 0xFF (IAC) doubled, as Telnet carries it.
std::string escapeTelnetData(std::string_view bytes);

// Reads a server's stream: data goes to `data`, negotiation is answered in `replies`, and the
// server's acceptance of COM-port control and its confirmations of the four settings are noted.
class TelnetReader {
public:
    // `line`: the settings asked for, to check what the server says it took.
    explicit TelnetReader(const LineSettings& line);

    void feed(std::string_view bytes, std::string& data, std::string& replies);

    bool comPortRefused() const { return comPortRefused_; }
    // The server agreed to COM-port control and confirmed speed, data size, parity and stop size.
    bool lineConfirmed() const { return comPortAccepted_ && confirmed_ == 0xF; }
    // Which setting the server answered with another value than asked ("speed", ...); empty if none.
    const std::string& settingRefused() const { return settingRefused_; }

private:
    void command(unsigned char verb, unsigned char option, std::string& replies);
    void subnegotiation();

    enum class State { data, iac, verb, sub, subIac };
    State state_ = State::data;
    unsigned char verb_ = 0;
    std::string sub_; // a subnegotiation's bytes, bounded
    bool comPortAccepted_ = false;
    bool comPortRefused_ = false;
    unsigned confirmed_ = 0; // bit n-1 for the answer to setting n
    std::string asked_[4];   // the value of each setting as sent, unescaped
    std::string settingRefused_;
};

} // namespace betabrite
