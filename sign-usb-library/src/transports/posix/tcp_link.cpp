/*
 * Opens a TCP connection to a serial server and wraps it as a link that sends frames, waits for
 * the peer to acknowledge them and reads its answers. connectTcpBefore tries each address the
 * lookup found, each with a non-blocking connect bounded by one shared deadline, and on the first
 * that connects turns on keepalive and no-delay and hands the socket to TcpLink, which owns and
 * closes it. write sends and then polls the kernel's count of unacknowledged bytes until it is
 * zero or the deadline passes; sendBefore only sends, and marks the bytes as Telnet negotiation.
 * Two flags remember what may still sit queued ahead of a frame, so a timeout reason can name it.
 */
#include "transports/tcp_link.h"

#include "common/reason.h"
#include "transports/posix/fd_io.h"
#include "transports/posix/host_lookup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace betabrite {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

// Notices a server that vanished without a word within about half a minute, not two hours.
void keepAlive(int fd)
{
    // Ten seconds idle, then up to three probes five seconds apart: about 10 + 3 × 5 = 25 s before
    // a silent peer fails the socket. The setsockopt results are not checked.
    const int on = 1, idle = 10, interval = 5, count = 3;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    // A frame goes out at once, not held back to be joined with the next.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One connect attempt, non-blocking; 0 or the errno, ETIMEDOUT when the deadline passed.
int connectBefore(int fd, const addrinfo& address, Link::Clock::time_point deadline)
{
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return 0;
    // EINPROGRESS means the handshake goes on in the background; any other errno is final for this
    // address.
    if (errno != EINPROGRESS)
        return errno;
    for (;;) {
        pollfd done{fd, POLLOUT, 0};
        // Writability marks the end of the handshake, whether it succeeded or not; after EINTR the
        // poll is redone with the time still left.
        const int ready = poll(&done, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero ready means the deadline passed and becomes ETIMEDOUT; a negative result returns
        // poll's own errno.
        if (ready <= 0)
            return ready == 0 ? ETIMEDOUT : errno;
        int error = 0;
        socklen_t size = sizeof error;
        // SO_ERROR holds the handshake's outcome: 0 when connected, else its errno, such as
        // ECONNREFUSED.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        return error;
    }
}

class TcpLink final : public TcpConnection {
public:
    TcpLink(int fd, std::string name, unsigned timeoutMs) : fd_(fd), name_(std::move(name)), timeoutMs_(timeoutMs) {}
    // The link owns the descriptor from construction on; no other copy of it is closed.
    ~TcpLink() override { close(fd_); }

    std::size_t write(const unsigned char* bytes, std::size_t length) override;
    bool sendBefore(const unsigned char* bytes, std::size_t length, Clock::time_point deadline) override;
    bool answersReads() const override { return true; }
    Heard readSome(std::string& into, Clock::time_point deadline) override;
    void discardInput() override { dropWaitingInput(fd_); }

private:
    // `what` names the bytes in a reason line: the caller's data or our Telnet negotiation.
    bool send(const unsigned char* bytes, std::size_t length, Clock::time_point deadline, const std::string& what);
    bool acknowledged(Clock::time_point deadline, std::size_t length);
    std::string earlierBytes() const;

    int fd_;
    std::string name_; // socket://HOST:PORT as shown in reason lines
    unsigned timeoutMs_;
    // What may still wait unacknowledged in the queue ahead of a frame: Telnet's words are sent
    // without waiting, and a frame that was not acknowledged stays queued.
    bool negotiationSent_ = false;
    // Set only when an acknowledgement times out and never cleared, so later timeouts still name
    // an earlier frame that may be queued.
    bool frameUnconfirmed_ = false;
};

std::size_t TcpLink::write(const unsigned char* bytes, std::size_t length)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    // One deadline covers both sending and acknowledgement; the whole length is returned only when
    // both succeed, else 0 with the reason already told.
    return send(bytes, length, deadline, "the data") && acknowledged(deadline, length) ? length : 0;
}

bool TcpLink::sendBefore(const unsigned char* bytes, std::size_t length, Clock::time_point deadline)
{
    // Set before the send and kept even when it fails, as part of the negotiation may still be
    // queued ahead of later frames.
    negotiationSent_ = true;
    return send(bytes, length, deadline, "our Telnet negotiation");
}

bool TcpLink::send(const unsigned char* bytes, std::size_t length, Clock::time_point deadline, const std::string& what)
{
    const WriteOutcome outcome = writeBefore(fd_, true, bytes, length, deadline);
    // outcome.sent is how much went out before the write stopped; each failure reason carries it.
    const std::string sent = inParentheses(bytesSent(outcome.sent, length));
    switch (outcome.kind) {
    case WriteOutcome::Kind::done:
        return true;
    case WriteOutcome::Kind::timedOut:
        tellReason("the serial server at " + name_ + " did not take " + what + " within " + std::to_string(timeoutMs_)
            + " ms " + sent + "; it stopped reading");
        break;
    case WriteOutcome::Kind::hungUp:
        tellReason("the serial server at " + name_ + " closed the connection " + sent);
        break;
    case WriteOutcome::Kind::failed:
        if (outcome.error == ECONNRESET || outcome.error == EPIPE)
            tellReason("the serial server at " + name_ + " reset the connection " + sent);
        else
            tellReason("cannot send to the serial server at " + name_ + " " + sent + ": " + errnoText(outcome.error));
        break;
    }
    return false;
}

// Sent is not received: waits, within the write's deadline, until the server's side has acknowledged every byte.
bool TcpLink::acknowledged(Clock::time_point deadline, std::size_t length)
{
    for (;;) {
        // A reset throws the bytes away, not takes them; it is seen as the socket's error.
        int error = 0;
        socklen_t size = sizeof error;
        // Checked before the queue, because a reset queue can read as empty and would otherwise
        // pass as acknowledged.
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0) {
            tellReason("the serial server at " + name_ + " reset the connection (" + bytesSent(0, length)
                + " confirmed)" + (error == ECONNRESET || error == EPIPE ? "" : ": " + errnoText(error)));
            return false;
        }
        int unacknowledged = 0;
        // SIOCOUTQ counts bytes the peer has not yet acknowledged; a failing ioctl is also taken
        // as acknowledged.
        if (ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged <= 0)
            return true;
        if (Clock::now() >= deadline) {
            // The queue is acknowledged in order and the frame went in last: its bytes are the
            // queue's tail, and whatever is left ahead of them is not the caller's.
            const auto queued = static_cast<std::size_t>(unacknowledged);
            // For example, a 100-byte frame with 130 bytes queued reports 100 of 100 unconfirmed,
            // behind 30 earlier bytes; with 40 queued it reports 40 of 100 and nothing ahead.
            const std::size_t ours = std::min(queued, length);
            tellReason("the serial server at " + name_ + " did not acknowledge the data within "
                + std::to_string(timeoutMs_) + " ms (" + std::to_string(ours) + " of " + std::to_string(length)
                + " bytes not confirmed"
                + (queued > ours ? ", behind " + std::to_string(queued - ours) + " bytes of " + earlierBytes()
                            + " not confirmed either"
                                 : "")
                + ")");
            frameUnconfirmed_ = true;
            return false;
        }
        // Polled every millisecond, as no event signals that the acknowledgements have arrived.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string TcpLink::earlierBytes() const
{
    // Without any negotiation sent, only an unconfirmed earlier frame can be ahead; with
    // negotiation sent, an earlier frame is named only if one timed out.
    if (!negotiationSent_)
        return "an earlier frame";
    return frameUnconfirmed_ ? "our Telnet negotiation and an earlier frame" : "our Telnet negotiation";
}

Link::Heard TcpLink::readSome(std::string& into, Clock::time_point deadline)
{
    const ReadOutcome outcome = readBefore(fd_, into, deadline);
    switch (outcome.kind) {
    case ReadOutcome::Kind::data:
        return Heard::data;
    case ReadOutcome::Kind::nothing:
        return Heard::nothing;
    case ReadOutcome::Kind::closed:
        tellReason("the serial server at " + name_ + " closed the connection while we waited for the sign's answer");
        return Heard::failed;
    case ReadOutcome::Kind::failed:
        tellReason(outcome.error == ECONNRESET
                ? "the serial server at " + name_ + " reset the connection while we waited for the sign's answer"
                : "cannot read from the serial server at " + name_ + ": " + errnoText(outcome.error));
        return Heard::failed;
    }
    return Heard::failed;
}

// Turns a connect errno into a reason line; a refusal names the port, and a timeout names the time
// allowed.
std::string connectFailure(const std::string& name, const LineAddress& line, int error, unsigned timeoutMs)
{
    if (error == ECONNREFUSED) {
        return "the serial server at " + name + " refused the connection: nothing listens on port "
            + std::to_string(line.port) + " (servers often use 10001, 3001 or 4001)";
    }
    if (error == ETIMEDOUT) {
        return "the serial server at " + name + " did not answer within " + std::to_string(timeoutMs)
            + " ms (is it on and reachable?)";
    }
    return "cannot connect to the serial server at " + name + ": " + errnoText(error);
}

} // namespace

std::unique_ptr<TcpConnection> connectTcpBefore(const Settings& settings, Link::Clock::time_point deadline)
{
    const LineAddress& line = *settings.line;
    const std::string name = line.text;
    const FoundAddresses found = findHost(line, deadline, settings.timeoutMs);
    if (!found)
        return nullptr;
    // Stays the reported error only when no address is tried at all.
    int error = ECONNREFUSED;
    for (const addrinfo* each = found.get(); each != nullptr; each = each->ai_next) {
        // Non-blocking, so that connectBefore can bound the handshake by the deadline.
        const int fd = socket(each->ai_family, each->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, each->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        error = connectBefore(fd, *each, deadline);
        if (error == 0) {
            keepAlive(fd);
            return std::make_unique<TcpLink>(fd, name, settings.timeoutMs);
        }
        close(fd);
        // After ETIMEDOUT no further address is tried, as the remaining addresses would get no
        // time before the shared deadline.
        if (error == ETIMEDOUT)
            break;
    }
    tellReason(connectFailure(name, line, error, settings.timeoutMs));
    return nullptr;
}

} // namespace betabrite
