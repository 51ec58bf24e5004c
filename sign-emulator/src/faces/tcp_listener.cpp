/*
 * Parses the --tcp text into a host and port, then opens a non-blocking listening TCP socket on
 * the first address getaddrinfo returns for it and records the address as bound, so a requested
 * port of 0 is logged with the port the kernel chose. listenOn must succeed before acceptPeer is
 * called, since acceptPeer uses the descriptor listenOn stores; the destructor closes that
 * descriptor when it is valid.
 */
#include "faces/tcp_listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace signemu {
namespace {

std::optional<unsigned> portNumber(const std::string& text)
{
    // At most five digits, so the running value stays below 100000 and cannot overflow before the
    // range check; "65536" passes this length test and is refused at the end, and an empty text is
    // refused here.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    unsigned port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    return port <= 65535 ? std::optional<unsigned>(port) : std::nullopt;
}

std::string numericName(const sockaddr_storage& address, socklen_t size)
{
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, port, sizeof port,
            NI_NUMERICHOST | NI_NUMERICSERV)
        != 0) {
        return "?";
    }
    const std::string name = host;
    return (name.find(':') != std::string::npos ? "[" + name + "]" : name) + ":" + port;
}

bool isLoopback(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    // Any family other than IPv4 is read as IPv6.
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr) != 0;
}

} // namespace

std::optional<TcpAddress> parseTcpAddress(const std::string& text)
{
    TcpAddress address;
    // The last colon splits off the port, so "[::1]:80" splits just before 80. A text with no
    // colon at all is a bare port and keeps the default loopback host with hostGiven false.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        const auto port = portNumber(text);
        if (!port)
            return std::nullopt;
        address.port = *port;
        return address;
    }
    std::string host = text.substr(0, colon);
    // Brackets are removed only as a pair around the whole host; any bracket left over, as in
    // "[::1:80", makes the address invalid.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const auto port = portNumber(text.substr(colon + 1));
    if (host.empty() || !port || host.find_first_of("[]") != std::string::npos)
        return std::nullopt;
    address.host = host;
    address.port = *port;
    address.hostGiven = true;
    return address;
}

TcpListener::~TcpListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TcpListener::listenOn(const TcpAddress& address, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port string is always numeric, so AI_NUMERICSERV keeps it from being looked up as a
    // service name.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
    if (lookup != 0) {
        error = "cannot find the address " + address.host + " for --tcp: " + ::gai_strerror(lookup);
        return false;
    }
    // Only the first lookup result is tried; a host that resolves to several addresses is bound on
    // that first one alone.
    fd_ = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    const int on = 1;
    // SO_REUSEADDR lets a restarted emulator bind a port whose old connections still linger in
    // TIME_WAIT. The chain stops at the first failing call, so errno in the message belongs to
    // that call.
    if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(fd_, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd_, 8) != 0) {
        error = "cannot listen on " + address.host + ":" + std::to_string(address.port)
            + " (--tcp): " + std::strerror(errno);
        ::freeaddrinfo(found);
        return false;
    }
    ::freeaddrinfo(found);
    // The bound address is read back because a request for port 0 leaves the choice to the kernel.
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &size);
    bound_ = numericName(bound, size);
    // Taken from the bound address, so a host name that resolves to a loopback address also counts
    // as loopback only.
    loopback_ = isLoopback(bound);
    return true;
}

int TcpListener::acceptPeer(std::string& error)
{
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) {
        // No pending connection, a client that left before being accepted, or an interrupted call
        // gives -1 with an empty error, telling the caller there is nothing to report.
        error = errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR
            ? std::string()
            : "accept failed on the TCP port: " + std::string(std::strerror(errno));
        return -1;
    }
    // Answers go out at once, as a serial server passes each byte on.
    const int on = 1;
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return peer;
}

} // namespace signemu
