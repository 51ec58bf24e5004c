#pragma once

#include <optional>
#include <string>

#include "faces/peer_source.h"

namespace signemu {

struct TcpAddress {
    std::string host = "127.0.0.1";
    unsigned port = 0; // 0: any free port, logged once listening
    bool hostGiven = false;
};

// "PORT" (on the loopback address) or "HOST:PORT" ("[v6]:PORT" too).
std::optional<TcpAddress> parseTcpAddress(const std::string& text);

// The sign behind a serial device server: raw bytes over TCP, as such a box
// passes them. Only the loopback address unless another is named: nothing
// checks who connects over a network.
class TcpListener final : public PeerSource {
public:
    TcpListener() = default;
    ~TcpListener() override;

    bool listenOn(const TcpAddress& address, std::string& error);
    int fd() const { return fd_; }
    // The address as bound, "HOST:PORT" with the real port.
    const std::string& boundAddress() const { return bound_; }
    bool loopbackOnly() const { return loopback_; }

    int acceptPeer(std::string& error) override;

private:
    int fd_ = -1;
    std::string bound_;
    bool loopback_ = true;
};

} // namespace signemu
