/*
 * Records per option whether the client performs it and whether this side does, and turns each
 * WILL, WONT, DO or DONT from the client into at most one three-byte IAC reply appended to the
 * caller's buffer.
 */
#include "faces/telnet_options.h"

#include "faces/telnet_codes.h"

namespace signemu {

using namespace telnet;

namespace {

// What the client may do: send binary, go without go-ahead, control the COM port.
bool takenFromClient(unsigned char option)
{
    return option == binary || option == suppressGoAhead || option == comPortOption;
}

// What this side does when asked: send binary, go without go-ahead.
bool offered(unsigned char option) { return option == binary || option == suppressGoAhead; }

void answer(std::string& replies, unsigned char verb, unsigned char option)
{
    replies.push_back(static_cast<char>(iac));
    replies.push_back(static_cast<char>(verb));
    replies.push_back(static_cast<char>(option));
}

} // namespace

void TelnetOptions::request(unsigned char verb, unsigned char option, std::string& replies)
{
    switch (verb) {
    case will:
        // An option already agreed gets no answer, so a repeated WILL cannot start a loop; an
        // option not taken from the client leaves its bit clear and is answered DONT.
        if (client_.test(option))
            return;
        client_.set(option, takenFromClient(option));
        answer(replies, client_.test(option) ? doOption : dont, option);
        return;
    case wont:
        // Only an option currently on is turned off and acknowledged; a WONT for one already off
        // gets no reply.
        if (!client_.test(option))
            return;
        client_.reset(option);
        answer(replies, dont, option);
        return;
    case doOption:
        if (server_.test(option))
            return;
        // Same rule for this side: an option not offered stays off and is answered WONT.
        server_.set(option, offered(option));
        answer(replies, server_.test(option) ? will : wont, option);
        return;
    case dont:
        if (!server_.test(option))
            return;
        server_.reset(option);
        answer(replies, wont, option);
        return;
    default:
        return;
    }
}

} // namespace signemu
