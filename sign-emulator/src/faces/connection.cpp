/*
 * Serves one sender. Its bytes reach the decoder through BusySign, either as soon as they are read
 * or, through a ComPortLink, only as the paced line carries them. Answers the decoder produces
 * come back through reply: a raw connection queues them for the wire, while a COM-port link paces
 * them first. flush lets paced answers onto the wire only once earlier bytes have gone. Overflow
 * is sticky, and once set no more answers are queued.
 */
#include "faces/connection.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace signemu {

namespace {
// Large reads keep a fast sender's bytes flowing with few system calls.
constexpr std::size_t readChunk = 64 * 1024;
} // namespace

// lastFrame_ starts at the connect time. The reply callback captures this, which is why copying is
// deleted.
Connection::Connection(int fd, SignMemory& memory, BusySign& busy, unsigned ownAddress,
    std::chrono::milliseconds packetTimeout, std::unique_ptr<ComPortLink> comPort)
    : fd_(fd), busy_(busy), packetTimeout_(packetTimeout),
      decoder_(std::make_unique<FrameDecoder>(memory, busy.watching(), ownAddress)), comPort_(std::move(comPort)),
      lastHeard_(Clock::now()), lastFrame_(lastHeard_)
{
    // Answers to this sender's reads go back to this sender.
    decoder_->setReply([this](std::string_view bytes) { reply(bytes); });
}

Connection::~Connection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Connection::ReadResult Connection::readSome(std::string& error)
{
    // One buffer for every connection: they are all read on one thread, one at a time.
    static std::vector<char> buffer(readChunk);
    // The read is capped by the link, so a paced line takes min(65536, 4096) = 4096 bytes.
    const std::size_t most = comPort_ ? std::min(buffer.size(), comPort_->readAllowance()) : buffer.size();
    const ssize_t count = ::read(fd_, buffer.data(), most);
    if (count > 0) {
        const std::string_view bytes(buffer.data(), static_cast<std::size_t>(count));
        if (!comPort_) {
            heard(bytes, Clock::now());
            return ReadResult::data;
        }
        // Negotiation answers go out at once, and any data the line may carry now goes to the
        // decoder in the same turn.
        std::string replies;
        comPort_->fromClient(bytes, replies);
        queue(replies);
        deliverDue(Clock::now());
        return ReadResult::data;
    }
    if (count == 0)
        return ReadResult::closed;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return ReadResult::nothing;
    error = std::strerror(errno);
    return ReadResult::failed;
}

bool Connection::deliverDue(Clock::time_point now)
{
    if (!comPort_ || !comPort_->dataDue(now))
        return false;
    std::string data;
    comPort_->takeDueData(data);
    const unsigned long framesBefore = decoder_->framesCompleted();
    heard(data, now);
    return decoder_->framesCompleted() != framesBefore;
}

void Connection::heard(std::string_view bytes, Clock::time_point now)
{
    // The pause before these bytes counts even when nothing woke the loop in it.
    dropPausedFrame(now);
    lastHeard_ = now;
    const unsigned long framesBefore = decoder_->framesCompleted();
    busy_.feed(*decoder_, bytes, lastHeard_);
    if (decoder_->framesCompleted() != framesBefore)
        lastFrame_ = lastHeard_;
}

bool Connection::dropPausedFrame(Clock::time_point now)
{
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastHeard_);
    // A zero timeout never drops, and only a frame in progress can be dropped; with 500 ms set,
    // 600 ms of quiet drops it, reporting 600.
    if (packetTimeout_.count() == 0 || !decoder_->midFrame() || quiet <= packetTimeout_)
        return false;
    decoder_->dropAfterPause(static_cast<long>(quiet.count()));
    return true;
}

void Connection::reply(std::string_view bytes)
{
    if (!comPort_)
        return queue(bytes);
    // After the first refusal, later answers are discarded so the caller can see the overflow and
    // act on it.
    if (!overflowed_ && !comPort_->queueAnswers(bytes))
        overflowed_ = true;
}

void Connection::queue(std::string_view wire)
{
    if (!overflowed_ && !wire.empty() && !outgoing_.add(wire))
        overflowed_ = true;
}

short Connection::events(Clock::time_point now) const
{
    short wanted = 0;
    // Input is not asked for while earlier client data still waits for the line, so reading pauses
    // instead of buffering without bound.
    if (!finishing_ && (!comPort_ || comPort_->wantsInput()))
        wanted |= POLLIN;
    // Output is wanted when paced answers are due even with outgoing_ empty, so that flush can
    // release them.
    if (!outgoing_.empty() || (comPort_ && comPort_->answersDue(now)))
        wanted |= POLLOUT;
    return wanted;
}

bool Connection::owesSender() const { return !outgoing_.empty() || (comPort_ && comPort_->holdsAnything()); }

bool Connection::flush(std::string& error)
{
    // Answers paced by the line join the wire only when it has taken what went before.
    if (comPort_ && outgoing_.empty()) {
        std::string wire;
        comPort_->releaseAnswers(wire);
        queue(wire);
    }
    // Any result other than failed, including a partial send, keeps the connection; the rest waits
    // for the next flush.
    return outgoing_.sendTo(fd_, error) != OutgoingBytes::Sent::failed;
}

} // namespace signemu
