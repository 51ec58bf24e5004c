#pragma once

#include <bitset>
#include <string>

namespace signemu {

// The server's side of Telnet option negotiation (RFC 854; the rules of RFC
// 1143 without its waiting states, as this side never asks first). It takes
// binary transmission and suppress go-ahead both ways and COM-port control from
// the client, and declines everything else. A request for the state an option
// is already in is not answered, so two sides can never loop.
class TelnetOptions {
public:
    // Answers the client's WILL, WONT, DO or DONT; the answer, if any, is appended to `replies`.
    void request(unsigned char verb, unsigned char option, std::string& replies);

    // The client performs `option`: its WILL was agreed to.
    bool clientDoes(unsigned char option) const { return client_.test(option); }
    // This side performs `option`: the client's DO was agreed to.
    bool serverDoes(unsigned char option) const { return server_.test(option); }

private:
    std::bitset<256> client_;
    std::bitset<256> server_;
};

} // namespace signemu
