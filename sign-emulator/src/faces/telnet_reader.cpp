#include "faces/telnet_reader.h"

#include "faces/telnet_codes.h"

namespace signemu {

using namespace telnet;

void TelnetReader::feed(std::string_view bytes, std::string& data, Commands& commands)
{
    for (const char c : bytes)
        step(static_cast<unsigned char>(c), data, commands);
}

void TelnetReader::step(unsigned char byte, std::string& data, Commands& commands)
{
    switch (state_) {
    case State::afterCr:
        // Outside binary mode a bare CR travels as CR NUL (RFC 854); the NUL is not data.
        state_ = State::data;
        if (byte == 0)
            return;
        [[fallthrough]];
    case State::data:
        if (byte == iac) {
            state_ = State::iac;
            return;
        }
        data.push_back(static_cast<char>(byte));
        if (byte == '\r' && !commands.binaryFromPeer())
            state_ = State::afterCr;
        return;
    case State::iac:
        afterIac(byte, data);
        return;
    case State::verb:
        state_ = State::data;
        commands.option(verb_, byte);
        return;
    case State::sub:
        if (byte == iac)
            state_ = State::subIac;
        else
            keep(byte);
        return;
    case State::subIac:
        if (byte == se) {
            state_ = State::data;
            commands.subnegotiation(sub_, cut_);
            return;
        }
        inSubnegotiation(byte);
        if (state_ == State::iac)
            afterIac(byte, data);
        return;
    }
}

void TelnetReader::afterIac(unsigned char byte, std::string& data)
{
    state_ = State::data;
    if (byte == iac) {
        data.push_back(static_cast<char>(byte));
    } else if (byte == sb) {
        sub_.clear();
        cut_ = false;
        state_ = State::sub;
    } else if (byte >= will) {
        verb_ = byte;
        state_ = State::verb;
    }
    // Any other command stands alone and carries nothing for the line.
}

// IAC and a byte other than SE inside a subnegotiation.
void TelnetReader::inSubnegotiation(unsigned char byte)
{
    if (byte == iac) {
        keep(byte);
        state_ = State::sub;
        return;
    }
    // A command where IAC SE belongs: the peer broke off the subnegotiation;
    // it is dropped and the command is taken as a command.
    state_ = State::iac;
}

void TelnetReader::keep(unsigned char byte)
{
    if (sub_.size() < longestSubnegotiation)
        sub_.push_back(static_cast<char>(byte));
    else
        cut_ = true;
}

} // namespace signemu
