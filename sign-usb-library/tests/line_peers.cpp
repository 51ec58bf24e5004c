/*
 * Provides the far ends that line tests talk to: a pseudo-terminal whose master the test holds
 * while the library opens the slave through a symlink, a loopback TCP server that serves a single
 * connection on its own thread, builders for the sign's reply frames, and loops that echo or
 * answer what arrives. Incoming bytes are split into transmissions at each EOT (0x04), and any
 * unfinished remainder is carried over to the next read. ComPortServer::serve removes Telnet
 * commands from the stream, records settings and data, and answers both negotiation and reads.
 * serveNeverConfirming plays servers that never let an RFC 2217 client settle its line. Every wait
 * is a poll with a timeout, so a library that stalls ends its test rather than hanging it.
 */
#include "line_peers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// If opening, granting, unlocking or naming the pty fails, construction returns before any link is
// made and device_ stays empty. master_ may still hold an open descriptor in that case, and the
// destructor closes it.
PseudoTerminal::PseudoTerminal(const std::string& linkPath) : link_(linkPath)
{
    // Non-blocking: a test's far end must never hang on a library that stopped reading.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[PATH_MAX] = {};
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0)
        return;
    device_ = name;
    // Raw, so the bytes arrive as sent, whatever the library sets on its side.
    termios raw{};
    // The return values here are not checked. cfmakeraw turns off echo, line editing and character
    // translation in the settings that tcgetattr filled in.
    tcgetattr(master_, &raw);
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    // Without the link the library finds no line: say why rather than leave the test to guess.
    if (symlink(name, link_.c_str()) != 0)
        ADD_FAILURE() << "cannot link " << link_ << " to " << name << ": " << std::strerror(errno);
}

// The link is removed first and the master is closed afterwards through hangUp, so the library's
// end of the line sees a hang-up.
PseudoTerminal::~PseudoTerminal()
{
    unlink(link_.c_str());
    hangUp();
}

// Resetting master_ to -1 makes a second call a no-op. This matters when a test has already hung
// up and the destructor calls hangUp again.
void PseudoTerminal::hangUp()
{
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

// Each read asks only for what is still missing, so bytes beyond `count` stay queued for the next
// call. For example, with count 10, six bytes arrive first and then at most four more are read.
// Fewer bytes are returned after two quiet seconds, on end of file, or on an error.
std::string PseudoTerminal::read(std::size_t count)
{
    std::string got;
    while (got.size() < count) {
        pollfd waiting{master_, POLLIN, 0};
        if (poll(&waiting, 1, 2000) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
        // The master is non-blocking, so a read can find nothing even after poll reported input;
        // the loop then polls again.
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// The address is zeroed, so the listener binds port 0 on the loopback and the kernel picks a free
// port, which getsockname reports. If any step fails, port_ stays 0 and no thread is started.
TcpPeer::TcpPeer(const Serve& serve, int receiveBuffer)
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set on the listener, so the accepted connection advertises that window from its start.
    if (listener_ >= 0 && receiveBuffer > 0)
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 4) != 0
        || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    // The thread keeps its own copy of `serve`. It accepts exactly one connection, hands it to
    // `serve` and closes it when `serve` returns.
    thread_ = std::thread([this, serve] {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        serve(connection);
        close(connection);
    });
}

// Shutting down the listener lets a thread still blocked in accept, because no client ever came,
// return so it can be joined.
TcpPeer::~TcpPeer()
{
    if (listener_ >= 0)
        shutdown(listener_, SHUT_RDWR);
    join();
    if (listener_ >= 0)
        close(listener_);
}

void TcpPeer::join()
{
    if (thread_.joinable())
        thread_.join();
}

// The checksum adds STX, every payload byte and ETX, but not the header or the NULs, and prints
// the total as four upper-case hex digits within 16 bits. For example, payload "A" gives
// 0x02+0x41+0x03 = 0x46, written as "0046"; with goodChecksum false it becomes "0047".
std::string replyFrame(const std::string& payload, bool goodChecksum, const std::string& header)
{
    std::string frame(20, '\0');
    frame += '\x01';
    frame += header;
    frame += '\x02';
    frame += payload;
    frame += '\x03';
    unsigned sum = 0x02 + 0x03;
    for (const char c : payload)
        sum += static_cast<unsigned char>(c);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", (sum + (goodChecksum ? 0 : 1)) & 0xFFFF);
    frame += digits;
    frame += '\x04';
    return frame;
}

// Cuts the last five characters (four digits and EOT) and then puts EOT back.
std::string withoutChecksum(const std::string& payload)
{
    const std::string whole = replyFrame(payload);
    return whole.substr(0, whole.size() - 5) + "\x04";
}

// Cuts six characters this time, taking the ETX away along with the digits, and then puts EOT
// back.
std::string withoutEtx(const std::string& payload)
{
    const std::string whole = replyFrame(payload);
    return whole.substr(0, whole.size() - 6) + "\x04";
}

// Looks at the last STX, so leading NULs or a header do not matter. The command must be B, F or H,
// and the result runs from the command up to but not including the final character, which is taken
// to be EOT. For example, "\x01Z00\x02BA\x04" gives "BA".
std::string readRequest(const std::string& transmission)
{
    const auto stx = transmission.rfind('\x02');
    if (stx == std::string::npos || stx + 1 >= transmission.size())
        return "";
    const char command = transmission[stx + 1];
    if (command != 'B' && command != 'F' && command != 'H')
        return "";
    return transmission.substr(stx + 1, transmission.size() - stx - 2);
}

namespace {

// Writes all of it, unless the other side takes nothing for two seconds (it stopped reading).
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd room{fd, POLLOUT, 0};
        if (poll(&room, 1, 2000) <= 0 || (room.revents & POLLOUT) == 0)
            return false;
        // To a socket without SIGPIPE: a client that has gone must not end the test program.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // ENOTSOCK means the descriptor is not a socket, such as a pty master, so the same bytes
        // go out with write instead.
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// The bytes of each read go back together after a single delay, in the order they came. The loop
// ends after ten quiet seconds, at end of file, on a read error, or when the echo cannot be
// written.
void echoPieces(int fd, std::chrono::milliseconds delay)
{
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 10000) <= 0)
            return;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            return;
        std::this_thread::sleep_for(delay);
        if (!writeAll(fd, std::string(buffer, static_cast<std::size_t>(n))))
            return;
    }
}

// `all` keeps every byte for the test to inspect, while `pending` holds the part not yet ended by
// EOT. An empty reply writes nothing. A transmission cut off when the peer closes stays in `all`
// but is never answered.
std::string answerTransmissions(int fd, const std::function<std::string(const std::string&)>& answer)
{
    std::string all;
    std::string pending;
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 10000) <= 0)
            return all;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            return all;
        all.append(buffer, static_cast<std::size_t>(n));
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\x04'); end != std::string::npos; end = pending.find('\x04')) {
            const std::string reply = answer(pending.substr(0, end + 1));
            pending.erase(0, end + 1);
            if (!writeAll(fd, reply))
                return all;
        }
    }
}

namespace {

// Telnet command bytes: IAC, DONT, DO, WILL, SB (subnegotiation begin) and SE (subnegotiation
// end).
constexpr unsigned char iac = 255, dont = 254, doOption = 253, will = 251, sb = 250, se = 240;

std::string bytesOf(std::initializer_list<unsigned char> bytes)
{
    std::string out;
    for (const unsigned char byte : bytes)
        out.push_back(static_cast<char>(byte));
    return out;
}

// Doubles each 0xFF so that the client reads an answer's data bytes as data and not as Telnet
// commands.
std::string escaped(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        out.push_back(c);
        if (static_cast<unsigned char>(c) == iac)
            out.push_back(c);
    }
    return out;
}

} // namespace

void ComPortServer::serve(int connection)
{
    // A client must decline what it does not know: the server opens by asking or offering options.
    if (negotiates && !writeAll(connection, opening))
        return;
    std::string pending; // data not yet ended by EOT
    // Holds the received bytes that have not been parsed yet. When a command is cut off at the end
    // of a read, the loop breaks and leaves it here until the rest arrives.
    std::string in;
    for (;;) {
        pollfd waiting{connection, POLLIN, 0};
        char buffer[4096];
        if (poll(&waiting, 1, 10000) <= 0)
            return;
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0)
            return;
        in.append(buffer, static_cast<std::size_t>(n));
        std::string out;
        std::size_t at = 0;
        while (at < in.size()) {
            const auto byte = static_cast<unsigned char>(in[at]);
            if (byte != iac) {
                data.push_back(in[at]);
                pending.push_back(in[at++]);
                continue;
            }
            // A lone IAC as the last byte received: stop and wait for the byte that follows it.
            if (at + 1 >= in.size())
                break;
            const auto verb = static_cast<unsigned char>(in[at + 1]);
            // IAC IAC stands for one data byte 0xFF.
            if (verb == iac) {
                data.push_back(in[at]);
                pending.push_back(in[at]);
                at += 2;
            } else if (verb >= will) {
                if (at + 2 >= in.size())
                    break;
                const auto option = static_cast<unsigned char>(in[at + 2]);
                if (option != 0 && option != 3 && option != 44)
                    clientReplies += bytesOf({verb, option});
                // COM-port control (option 44) is the only option this server can refuse; every
                // other option is agreed to.
                const bool agree = option != 44 || acceptsComPort;
                // WILL is answered with DO or DONT, and DO is answered with WILL; WONT and DONT
                // get no answer.
                if (negotiates && verb == will)
                    out += bytesOf({iac, agree ? doOption : dont, option});
                if (negotiates && verb == doOption)
                    out += bytesOf({iac, will, option});
                at += 3;
            } else if (verb == sb) {
                const auto end = in.find(bytesOf({iac, se}), at);
                if (end == std::string::npos)
                    break;
                // In RFC 2217, commands 1 to 4 set speed, data size, parity and stop size. What
                // was asked is recorded by its command number before any override is applied.
                const std::string body = in.substr(at + 2, end - at - 2); // 44, command, value
                const auto command = static_cast<unsigned char>(body.at(1));
                if (command >= 1 && command <= 4)
                    settings[command] = body.substr(2);
                std::string value = body.substr(2);
                // Overrides are applied in order, so a value in `keeps` wins over the 4800 answer
                // of a server that does not take settings.
                if (!takesSettings && command == 1)
                    value = std::string("\0\0\x12\xC0", 4); // 4800
                if (command >= 1 && command <= 4 && !keeps[command].empty())
                    value = keeps[command];
                // The answer uses the command number plus 100, as RFC 2217 server replies do.
                // Since leavesUnanswered defaults to 0, a command 0 is never answered.
                if (negotiates && command != leavesUnanswered)
                    out += bytesOf({iac, sb, 44, static_cast<unsigned char>(command + 100)}) + value
                        + bytesOf({iac, se});
                at = end + 2;
            } else {
                // Any other two-byte command, such as NOP, is skipped.
                at += 2;
            }
        }
        in.erase(0, at);
        // Answers to each transmission completed so far are escaped and placed after the
        // negotiation replies, and everything goes out in one write.
        for (auto end = pending.find('\x04'); end != std::string::npos; end = pending.find('\x04')) {
            if (answer)
                out += escaped(answer(pending.substr(0, end + 1)));
            pending.erase(0, end + 1);
        }
        if (!out.empty() && !writeAll(connection, out))
            return;
    }
}

namespace {

// Telnet NOP, and the ECHO, TERMINAL-TYPE and COM-PORT option numbers.
constexpr unsigned char noOperation = 241, echo = 1, terminalType = 24, comPort = 44;

// What the server says over and over; empty: nothing after its first words.
std::string refrain(NeverConfirms how)
{
    switch (how) {
    case NeverConfirms::talksForever:
        return bytesOf({iac, will, echo, iac, doOption, terminalType});
    case NeverConfirms::dripsForever:
        return bytesOf({iac, noOperation});
    case NeverConfirms::floodsData:
        return "D";
    case NeverConfirms::stopsReading:
        return bytesOf({iac, doOption, terminalType});
    // agreesOnly falls through to the empty refrain, so after its first DO COM-PORT it queues
    // nothing more.
    case NeverConfirms::agreesOnly:
        break;
    }
    return "";
}

} // namespace

// The loop ends when the client goes or when ten seconds pass with no byte read and no byte sent.
void serveNeverConfirming(int connection, NeverConfirms how)
{
    const bool drips = how == NeverConfirms::dripsForever;
    const bool reads = how != NeverConfirms::stopsReading;
    const std::string again = refrain(how);
    // A few kilobytes at a time, so a flood is as fast as the loopback carries it.
    std::string batch;
    // The refrain is repeated until the batch reaches 4096 bytes. For example, the six-byte
    // talksForever refrain needs 683 copies, giving 4098 bytes. A dripping server gets a single
    // two-byte IAC NOP.
    while (!again.empty() && batch.size() < (drips ? 1u : 4096u))
        batch += again;
    std::string pending = how == NeverConfirms::agreesOnly ? bytesOf({iac, doOption, comPort}) : "";
    auto lastMove = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - lastMove < std::chrono::seconds(10)) {
        if (pending.empty())
            pending = batch;
        // stopsReading never asks for POLLIN, so the client's answers pile up in the socket
        // buffers.
        const short events = static_cast<short>((reads ? POLLIN : 0) | (pending.empty() ? 0 : POLLOUT));
        // A dripping server polls only for input with a 20 ms timeout and sends only after a poll
        // that timed out. This spaces its NOPs about 20 ms apart while the client says nothing.
        pollfd waiting{connection, drips ? static_cast<short>(reads ? POLLIN : 0) : events, 0};
        const int ready = poll(&waiting, 1, drips ? 20 : 1000);
        char buffer[4096];
        // A hang-up or error is also handled through recv, which then returns 0 or fails and ends
        // the serving. Bytes that are read are thrown away.
        if ((waiting.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return; // the client went
            lastMove = std::chrono::steady_clock::now();
        }
        if (pending.empty() || (!drips && (waiting.revents & POLLOUT) == 0) || (drips && ready != 0))
            continue;
        const ssize_t n = ::send(connection, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // After a partial send, the unsent rest stays pending for the next pass.
        if (n > 0) {
            pending.erase(0, static_cast<std::size_t>(n));
            lastMove = std::chrono::steady_clock::now();
        }
    }
}
