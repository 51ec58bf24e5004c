// A small Telnet client written for the tests from RFC 854, 855 and 2217: it
// sends exactly the bytes a test gives it, and reads what the TCP face sends
// back. Every byte value below is the RFC's, spelled out here on purpose.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace signemu::testing {

inline constexpr char iacByte = '\xFF';

// IAC and a verb (WILL FB, WONT FC, DO FD, DONT FE) with its option.
inline std::string iac(char verb, unsigned char option) { return {iacByte, verb, static_cast<char>(option)}; }
inline const char willVerb = '\xFB', wontVerb = '\xFC', doVerb = '\xFD', dontVerb = '\xFE';
inline constexpr unsigned char binaryOption = 0, goAheadOption = 3, comPortOption = 44;

// A COM-port subnegotiation as it goes on the wire: IAC SB 44, the command,
// the value with each 0xFF doubled, IAC SE.
inline std::string comPort(unsigned char command, const std::string& value)
{
    std::string out{iacByte, '\xFA', '\x2C', static_cast<char>(command)};
    for (const char c : value) {
        out.push_back(c);
        if (c == iacByte)
            out.push_back(c);
    }
    return out + iacByte + '\xF0';
}

// The data as the wire carries it in binary mode: each 0xFF doubled.
inline std::string doubledIacs(const std::string& data)
{
    std::string out;
    for (const char c : data) {
        out.push_back(c);
        if (c == iacByte)
            out.push_back(c);
    }
    return out;
}

// What the library sends first, and what a server that takes it all answers.
inline const std::string opening = iac(willVerb, binaryOption) + iac(doVerb, binaryOption)
    + iac(willVerb, goAheadOption) + iac(doVerb, goAheadOption) + iac(willVerb, comPortOption);
inline const std::string openingAnswered = iac(doVerb, binaryOption) + iac(willVerb, binaryOption)
    + iac(doVerb, goAheadOption) + iac(willVerb, goAheadOption) + iac(doVerb, comPortOption);

// Asks for an option no server does: answered WONT every time, so its answer
// marks the end of what came back for everything sent before it.
inline const std::string marker = iac(doVerb, 200);
inline const std::string markerAnswered = iac(wontVerb, 200);

// The port of "tcp port: 127.0.0.1:PORT" in the emulator's log; 0 if none.
inline int tcpPort(const std::string& log)
{
    const std::string lead = "tcp port: 127.0.0.1:";
    const auto at = log.find(lead);
    return at == std::string::npos ? 0 : std::stoi(log.substr(at + lead.size()));
}

class TelnetClient {
public:
    explicit TelnetClient(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~TelnetClient() { ::close(fd_); }
    TelnetClient(const TelnetClient&) = delete;
    TelnetClient& operator=(const TelnetClient&) = delete;

    int fd() const { return fd_; }
    bool connected() const { return connected_; }
    bool send(const std::string& bytes) const
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What comes until it ends with `end`, the connection closes or `limit` passes.
    std::string readUntil(const std::string& end, std::chrono::milliseconds limit = std::chrono::seconds(15)) const
    {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (received.size() >= end.size() && received.compare(received.size() - end.size(), end.size(), end) == 0)
                break;
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t count = ::read(fd_, buffer, sizeof buffer);
            if (count <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(count));
        }
        return received;
    }
    // Sends `bytes` and the marker; what came back before the marker's answer
    // (with "<no marker>" after it when the answer never came). For Telnet
    // alone: the sign's answers, paced by the line, may come after the marker's.
    std::string exchange(const std::string& bytes) const
    {
        if (!send(bytes + marker))
            return "<not sent>";
        std::string back = readUntil(markerAnswered);
        if (back.size() < markerAnswered.size() || back.substr(back.size() - markerAnswered.size()) != markerAnswered)
            return back + "<no marker>";
        return back.substr(0, back.size() - markerAnswered.size());
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

} // namespace signemu::testing
