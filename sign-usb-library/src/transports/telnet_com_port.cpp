#include "transports/telnet_com_port.h"

#include <algorithm>
#include <array>

namespace betabrite {
namespace {

constexpr unsigned char iac = 255, dont = 254, doOption = 253, wont = 252, will = 251, sb = 250, se = 240;
constexpr unsigned char binary = 0, suppressGoAhead = 3, comPort = 44;
// The settings are commands 1 (baud rate), 2 (data size), 3 (parity) and 4 (stop size).
constexpr unsigned char setBaudRate = 1, setStopSize = 4;
constexpr std::size_t longestSubnegotiation = 64;
const char* const settingNames[] = {"speed", "data size", "parity", "stop size"};

void append(std::string& out, std::initializer_list<unsigned char> bytes)
{
    for (const unsigned char byte : bytes)
        out.push_back(static_cast<char>(byte));
}

// One COM-port setting: IAC SB 44 command value IAC SE, the value's 0xFF bytes doubled.
void setting(std::string& out, unsigned char command, std::string_view value)
{
    append(out, {iac, sb, comPort, command});
    out += escapeTelnetData(value);
    append(out, {iac, se});
}

// The four settings' values, in the order of their command numbers 1 to 4.
std::array<std::string, 4> settingValues(const LineSettings& line)
{
    const unsigned baud = line.baud;
    // RFC 2217 parity codes: 1 none, 2 odd, 3 even; stop size: 1 one, 2 two.
    const char parity = static_cast<char>(line.parity == 'N' ? 1 : line.parity == 'O' ? 2 : 3);
    return {std::string{static_cast<char>(baud >> 24), static_cast<char>(baud >> 16), static_cast<char>(baud >> 8),
                static_cast<char>(baud)},
        std::string(1, static_cast<char>(line.dataBits)), std::string(1, parity),
        std::string(1, static_cast<char>(line.stopBits))};
}

} // namespace

std::string comPortOpening(const LineSettings& line)
{
    std::string out;
    append(out,
        {iac, will, binary, iac, doOption, binary, iac, will, suppressGoAhead, iac, doOption, suppressGoAhead, iac,
            will, comPort});
    const auto values = settingValues(line);
    for (unsigned char command = setBaudRate; command <= setStopSize; ++command)
        setting(out, command, values[command - 1]);
    return out;
}

TelnetReader::TelnetReader(const LineSettings& line)
{
    const auto values = settingValues(line);
    std::copy(values.begin(), values.end(), asked_);
}

std::string escapeTelnetData(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        out.push_back(c);
        if (static_cast<unsigned char>(c) == iac)
            out.push_back(c);
    }
    return out;
}

void TelnetReader::feed(std::string_view bytes, std::string& data, std::string& replies)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state_) {
        case State::data:
            if (byte == iac)
                state_ = State::iac;
            else
                data.push_back(c);
            break;
        case State::iac:
            if (byte == iac) {
                data.push_back(c);
                state_ = State::data;
            } else if (byte == sb) {
                sub_.clear();
                state_ = State::sub;
            } else if (byte >= will) {
                verb_ = byte;
                state_ = State::verb;
            } else {
                state_ = State::data; // NOP, go-ahead and the like carry nothing for us
            }
            break;
        case State::verb:
            command(verb_, byte, replies);
            state_ = State::data;
            break;
        case State::sub:
            if (byte == iac)
                state_ = State::subIac;
            else if (sub_.size() < longestSubnegotiation)
                sub_.push_back(c);
            break;
        case State::subIac:
            if (byte == se) {
                subnegotiation();
                state_ = State::data;
            } else {
                if (sub_.size() < longestSubnegotiation)
                    sub_.push_back(c); // IAC IAC inside: one 0xFF
                state_ = State::sub;
            }
            break;
        }
    }
}

// Our own offers (binary, no go-ahead, COM-port) are answered, not answered again; anything
// else the server offers or asks for is declined.
void TelnetReader::command(unsigned char verb, unsigned char option, std::string& replies)
{
    const bool ours = option == binary || option == suppressGoAhead || option == comPort;
    if (option == comPort) {
        comPortAccepted_ = verb == doOption || verb == will;
        comPortRefused_ = verb == dont;
    }
    if (ours || verb == wont || verb == dont)
        return;
    append(replies, {iac, verb == doOption ? wont : dont, option});
}

void TelnetReader::subnegotiation()
{
    // The server's answer to setting n is command n + 100 with the value it took.
    if (sub_.size() < 2 || static_cast<unsigned char>(sub_[0]) != comPort)
        return;
    const auto answer = static_cast<unsigned char>(sub_[1]);
    if (answer < 101 || answer > 104)
        return;
    const unsigned index = answer - 101u;
    confirmed_ |= 1u << index;
    if (sub_.substr(2) != asked_[index] && settingRefused_.empty())
        settingRefused_ = settingNames[index];
}

} // namespace betabrite
