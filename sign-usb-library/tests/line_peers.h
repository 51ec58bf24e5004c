// The far ends a line test needs: a pseudo-terminal standing in for a serial port, a TCP
// server standing in for a serial device server, and the sign's answers to reads.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// A pseudo-terminal whose far end the test holds; the library opens the near end through a
// link at `path()`, as it would /dev/ttyUSB0.
class PseudoTerminal {
public:
    explicit PseudoTerminal(const std::string& linkPath);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return link_; }
    const std::string& devicePath() const { return device_; }
    int master() const { return master_; }
    // Reads what the library sent until `count` bytes came or nothing came for two seconds.
    std::string read(std::size_t count);
    // The far end goes away: the line hangs up.
    void hangUp();

private:
    int master_ = -1;
    std::string device_;
    std::string link_;
};

// A TCP server on the loopback address, serving one connection on its own thread.
class TcpPeer {
public:
    using Serve = std::function<void(int connection)>;
    // `receiveBuffer`: the connection's SO_RCVBUF, to make a server whose kernel takes little
    // (0: the system's default).
    explicit TcpPeer(const Serve& serve, int receiveBuffer = 0);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    unsigned port() const { return port_; }
    std::string address() const { return "socket://127.0.0.1:" + std::to_string(port_); }
    // Waits for the serving thread to end.
    void join();

private:
    int listener_ = -1;
    unsigned port_ = 0;
    std::thread thread_;
};

// A sign's answer to a read: 20 NULs, SOH "000" STX payload ETX checksum EOT; `header` (type
// code and address) replaces "000" to make answers no sign would give.
std::string replyFrame(const std::string& payload, bool goodChecksum = true, const std::string& header = "000");
// The same answer with its four checksum digits left off, or its ETX and the digits: no answer a
// sign gives, but what a line that cuts or a peer that is no sign may hand back.
std::string withoutChecksum(const std::string& payload);
std::string withoutEtx(const std::string& payload);

// A line that gives back every piece it reads, `delay` later, until `fd` closes or is quiet for
// ten seconds (a looped-back serial server port, a half-duplex line hearing itself).
void echoPieces(int fd, std::chrono::milliseconds delay);

// Reads transmissions from `fd` until it closes; each complete one (up to EOT) goes to `answer`,
// whose result is written back. Returns everything that arrived.
std::string answerTransmissions(int fd, const std::function<std::string(const std::string&)>& answer);

// The payload of a read request ("BA", "F$"), or empty when the transmission is not a read.
std::string readRequest(const std::string& transmission);

// A serial device server speaking Telnet with COM-port control (RFC 2217), as far as a test needs.
struct ComPortServer {
    // How it answers: agrees to COM-port control (else DONT), echoes each setting (else answers
    // speed 4800), and says anything at all (else stays silent like a raw TCP server).
    bool acceptsComPort = true;
    bool takesSettings = true;
    bool negotiates = true;
    // A server with a line of its own: the value it answers for setting n (1 to 4) whatever was
    // asked; empty: the value asked. A setting it never answers (1 to 4; 0: it answers each).
    std::string keeps[5];
    unsigned char leavesUnanswered = 0;
    // What it says first, unasked: IAC DO TERMINAL-TYPE.
    std::string opening = std::string("\xFF\xFD\x18", 3);
    // What it saw: each setting's command and value, the client's negotiation replies (on
    // options other than binary, suppress go-ahead and COM-port), and the data with Telnet
    // taken out.
    std::string settings[5];
    std::string clientReplies;
    std::string data;
    // Answers the sign would give to each read in the data, escaped.
    std::function<std::string(const std::string&)> answer;

    void serve(int connection);
};

// How a serial server may keep an RFC 2217 client from ever having its line confirmed.
enum class NeverConfirms {
    talksForever, // drops what it reads and sends IAC WILL ECHO, IAC DO TTYPE without end
    dripsForever, // sends a Telnet no-operation every 20 ms: the client always hears something
    floodsData,   // sends data bytes without end, before confirming anything
    agreesOnly,   // agrees to COM-port control, then says nothing more
    stopsReading, // never reads, and asks DO TTYPE without end, so the client's answers pile up
};

// Serves `connection` that way until the client goes, or nothing moves for ten seconds.
void serveNeverConfirming(int connection, NeverConfirms how);
