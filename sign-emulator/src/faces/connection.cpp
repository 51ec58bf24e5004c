#include "faces/connection.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace signemu {

namespace {
// Large reads keep a fast sender's bytes flowing with few system calls.
constexpr std::size_t readChunk = 64 * 1024;
} // namespace

Connection::Connection(int fd, SignMemory& memory, BusySign& busy, unsigned ownAddress)
    : fd_(fd), busy_(busy), decoder_(std::make_unique<FrameDecoder>(memory, busy.watching(), ownAddress)),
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
    const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
    if (count > 0) {
        lastHeard_ = Clock::now();
        const unsigned long framesBefore = decoder_->framesCompleted();
        busy_.feed(*decoder_, std::string_view(buffer.data(), static_cast<std::size_t>(count)), lastHeard_);
        if (decoder_->framesCompleted() != framesBefore)
            lastFrame_ = lastHeard_;
        return ReadResult::data;
    }
    if (count == 0)
        return ReadResult::closed;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return ReadResult::nothing;
    error = std::strerror(errno);
    return ReadResult::failed;
}

void Connection::reply(std::string_view bytes)
{
    if (!overflowed_ && !outgoing_.add(bytes))
        overflowed_ = true;
}

bool Connection::flush(std::string& error) { return outgoing_.sendTo(fd_, error) != OutgoingBytes::Sent::failed; }

} // namespace signemu
