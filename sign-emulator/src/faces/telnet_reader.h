#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace signemu {

// Reads a Telnet stream (RFC 854, 855) as it arrives, in chunks of any size:
// the data, with IAC IAC as one 0xFF; option requests; subnegotiations, kept
// to a bounded length whatever a peer sends. Other commands (NOP, AYT, BRK,
// go-ahead, ...) are dropped: nothing of them could cross a serial line.
class TelnetReader {
public:
    // What the stream holds besides its data, handed on in the stream's order.
    class Commands {
    public:
        Commands() = default;
        virtual ~Commands() = default;
        Commands(const Commands&) = delete;
        Commands& operator=(const Commands&) = delete;

        // IAC WILL, WONT, DO or DONT and its option.
        virtual void option(unsigned char verb, unsigned char option) = 0;
        // The bytes between IAC SB and IAC SE, each IAC IAC one 0xFF, at most
        // `longestSubnegotiation` of them; `cut` when there were more.
        virtual void subnegotiation(std::string_view bytes, bool cut) = 0;
        // Whether the peer sends binary now (RFC 856); if not, its CR NUL is a CR.
        virtual bool binaryFromPeer() const = 0;
    };

    // Far more than any COM-port command holds.
    static constexpr std::size_t longestSubnegotiation = 64;

    // Appends the data in `bytes` to `data`, handing everything else to `commands`.
    void feed(std::string_view bytes, std::string& data, Commands& commands);

private:
    enum class State { data, afterCr, iac, verb, sub, subIac };

    void step(unsigned char byte, std::string& data, Commands& commands);
    void afterIac(unsigned char byte, std::string& data);
    void inSubnegotiation(unsigned char byte);
    void keep(unsigned char byte);

    State state_ = State::data;
    unsigned char verb_ = 0;
    std::string sub_;
    bool cut_ = false;
};

} // namespace signemu
