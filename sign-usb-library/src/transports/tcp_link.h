// A sign behind a serial device server: raw bytes over TCP (socket://HOST:PORT).
#pragma once

#include "settings/settings.h"
#include "transports/link.h"

#include <memory>

namespace betabrite {

// A TCP connection to a serial server, as a Link and as the carrier of another protocol (Telnet).
class TcpConnection : public Link {
public:
    // Hands the bytes to the system by `deadline`, without waiting for the server's acknowledgement: for
    // Telnet's own words, which carry nothing of the sign's. False (told) when they did not all go.
    virtual bool sendBefore(const unsigned char* bytes, std::size_t length, Clock::time_point deadline) = 0;
};

// Finds the host and connects by `deadline`; tells why and returns null when it cannot.
std::unique_ptr<TcpConnection> connectTcpBefore(const Settings& settings, Link::Clock::time_point deadline);

// Finds the host and connects within the settings' timeout, the name lookup included.
inline std::unique_ptr<Link> connectTcp(const Settings& settings)
{
    return connectTcpBefore(settings, Link::Clock::now() + std::chrono::milliseconds(settings.timeoutMs));
}

} // namespace betabrite
