// A sign behind a serial device server, reached through Winsock: raw bytes over TCP (socket://HOST:PORT).
#include "transports/tcp_link.h"

#include "common/reason.h"
#include "transports/windows/host_lookup.h"
#include "transports/windows/system_error.h"

#include <winsock2.h>

// After winsock2.h, whose types they use.
#include <mstcpip.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace betabrite {
namespace {

using Clock = Link::Clock;

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 0x7FFFFFFF)) : 0;
}

// Waits until the socket may be written (or read) or the deadline passes: 1 ready, 0 timed out, -1 failed.
int waitFor(SOCKET socket, bool forWriting, Clock::time_point deadline)
{
    const int left = millisecondsLeft(deadline);
    timeval limit{left / 1000, left % 1000 * 1000};
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    const int result = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &failed, &limit);
    return result > 0 ? 1 : result;
}

// Notices a server that vanished without a word within about a minute, not two hours.
void keepAlive(SOCKET socket)
{
    const BOOL on = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    tcp_keepalive times{1, 10000, 5000};
    DWORD returned = 0;
    WSAIoctl(socket, SIO_KEEPALIVE_VALS, &times, sizeof times, nullptr, 0, &returned, nullptr, nullptr);
    // A frame goes out at once, not held back to be joined with the next.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// One connect attempt, non-blocking; 0 or the Winsock error, WSAETIMEDOUT when the deadline passed.
int connectBefore(SOCKET socket, const addrinfo& address, Clock::time_point deadline)
{
    if (connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0)
        return 0;
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK)
        return error;
    const int ready = waitFor(socket, true, deadline);
    if (ready <= 0)
        return ready == 0 ? WSAETIMEDOUT : WSAGetLastError();
    int result = 0;
    int size = sizeof result;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &size);
    return result;
}

// Started once and left running until the process ends: a link still open
// when the process ends is closed while Windows unloads this DLL, where
// WSACleanup must not be called.
bool winsockStarted()
{
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

class TcpLink final : public TcpConnection {
public:
    TcpLink(SOCKET socket, std::string name, unsigned timeoutMs)
        : socket_(socket), name_(std::move(name)), timeoutMs_(timeoutMs)
    {
    }
    ~TcpLink() override { closesocket(socket_); }

    std::size_t write(const unsigned char* bytes, std::size_t length) override
    {
        return send(bytes, length, Clock::now() + std::chrono::milliseconds(timeoutMs_), "the data") ? length : 0;
    }
    bool sendBefore(const unsigned char* bytes, std::size_t length, Clock::time_point deadline) override
    {
        return send(bytes, length, deadline, "our Telnet negotiation");
    }
    bool answersReads() const override { return true; }
    Heard readSome(std::string& into, Clock::time_point deadline) override;
    void discardInput() override;

private:
    // `what` names the bytes in a reason line: the caller's data or our Telnet negotiation.
    bool send(const unsigned char* bytes, std::size_t length, Clock::time_point deadline, const std::string& what);

    SOCKET socket_;
    std::string name_; // socket://HOST:PORT as shown in reason lines
    unsigned timeoutMs_;
};

bool TcpLink::send(const unsigned char* bytes, std::size_t length, Clock::time_point deadline, const std::string& what)
{
    std::size_t sent = 0;
    while (sent < length) {
        const int piece = static_cast<int>(std::min<std::size_t>(length - sent, 1U << 30));
        const int n = ::send(socket_, reinterpret_cast<const char*>(bytes + sent), piece, 0);
        int error = n > 0 ? 0 : WSAGetLastError();
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        const std::string count = inParentheses(bytesSent(sent, length));
        if (n > 0 || error == WSAEWOULDBLOCK) {
            if (sent == length)
                break;
            // Checked on every pass: a server that takes a little at a time must not stretch the wait.
            const int ready = Clock::now() >= deadline ? 0 : waitFor(socket_, true, deadline);
            if (ready > 0)
                continue;
            if (ready == 0) {
                tellReason("the serial server at " + name_ + " did not take " + what + " within "
                    + std::to_string(timeoutMs_) + " ms " + count + "; it stopped reading");
                return false;
            }
            error = WSAGetLastError();
        }
        if (error == WSAECONNRESET || error == WSAECONNABORTED)
            tellReason("the serial server at " + name_ + " reset the connection " + count);
        else if (error == WSAESHUTDOWN)
            tellReason("the serial server at " + name_ + " closed the connection " + count);
        else
            tellReason("cannot send to the serial server at " + name_ + " " + count + ": " + systemErrorText(error));
        return false;
    }
    return true;
}

Link::Heard TcpLink::readSome(std::string& into, Clock::time_point deadline)
{
    const std::string waiting = " while we waited for the sign's answer";
    for (;;) {
        char buffer[4096];
        const int n = recv(socket_, buffer, sizeof buffer, 0);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return Heard::data;
        }
        if (n == 0) {
            tellReason("the serial server at " + name_ + " closed the connection" + waiting);
            return Heard::failed;
        }
        int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            // Checked on every pass, whatever ended the last wait.
            const int ready = Clock::now() >= deadline ? 0 : waitFor(socket_, false, deadline);
            if (ready == 0)
                return Heard::nothing;
            if (ready > 0)
                continue;
            error = WSAGetLastError();
        }
        tellReason(error == WSAECONNRESET || error == WSAECONNABORTED
                ? "the serial server at " + name_ + " reset the connection" + waiting
                : "cannot read from the serial server at " + name_ + ": " + systemErrorText(error));
        return Heard::failed;
    }
}

void TcpLink::discardInput()
{
    // Bounded, so a peer that never stops talking cannot keep us here.
    for (int round = 0; round < 64; ++round) {
        char buffer[4096];
        if (recv(socket_, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

std::string connectFailure(const std::string& name, const LineAddress& line, int error, unsigned timeoutMs)
{
    if (error == WSAECONNREFUSED) {
        return "the serial server at " + name + " refused the connection: nothing listens on port "
            + std::to_string(line.port) + " (servers often use 10001, 3001 or 4001)";
    }
    if (error == WSAETIMEDOUT) {
        return "the serial server at " + name + " did not answer within " + std::to_string(timeoutMs)
            + " ms (is it on and reachable?)";
    }
    return "cannot connect to the serial server at " + name + ": " + systemErrorText(static_cast<unsigned long>(error));
}

// A non-blocking socket connected to one of the host's addresses within the deadline, or INVALID_SOCKET and why.
SOCKET connectToAny(const addrinfo* found, Clock::time_point deadline, int& error)
{
    error = WSAECONNREFUSED;
    for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
        const SOCKET socket
            = WSASocketW(each->ai_family, each->ai_socktype, each->ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        u_long nonBlocking = 1;
        if (socket == INVALID_SOCKET || ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
            error = WSAGetLastError();
            if (socket != INVALID_SOCKET)
                closesocket(socket);
            continue;
        }
        error = connectBefore(socket, *each, deadline);
        if (error == 0)
            return socket;
        closesocket(socket);
        if (error == WSAETIMEDOUT)
            break;
    }
    return INVALID_SOCKET;
}

} // namespace

std::unique_ptr<TcpConnection> connectTcpBefore(const Settings& settings, Link::Clock::time_point deadline)
{
    const LineAddress& line = *settings.line;
    const std::string& name = line.text;
    if (!winsockStarted()) {
        tellReason("cannot start Windows Sockets for " + name);
        return nullptr;
    }
    const FoundAddresses found = findHost(line, deadline, settings.timeoutMs);
    if (!found)
        return nullptr;
    int error = 0;
    const SOCKET socket = connectToAny(found.get(), deadline, error);
    if (socket == INVALID_SOCKET) {
        tellReason(connectFailure(name, line, error, settings.timeoutMs));
        return nullptr;
    }
    keepAlive(socket);
    return std::make_unique<TcpLink>(socket, name, settings.timeoutMs);
}

} // namespace betabrite
