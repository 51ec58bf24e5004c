/*
 * Holds one sender's socket and its own FrameDecoder. readSome reads up to one 4096-byte chunk and
 * feeds it straight to the decoder, noting when the sender was last heard. flush drains outgoing_
 * without blocking. The descriptor is closed when the connection is destroyed.
 */
#include "connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace signemu {

namespace {
constexpr std::size_t readChunk = 4096;
}

Connection::Connection(int fd, SignMemory& memory, FrameDecoder::Log log, unsigned ownAddress)
    : fd_(fd), decoder_(std::make_unique<FrameDecoder>(memory, std::move(log), ownAddress)), lastHeard_(Clock::now())
{
}

Connection::~Connection()
{
    // A negative descriptor means no socket is held, so nothing is closed.
    if (fd_ >= 0)
        ::close(fd_);
}

Connection::ReadResult Connection::readSome(std::string& error)
{
    char buffer[readChunk];
    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
    if (count > 0) {
        lastHeard_ = Clock::now();
        decoder_->feed(std::string_view(buffer, static_cast<std::size_t>(count)));
        return ReadResult::data;
    }
    if (count == 0)
        return ReadResult::closed;
    // An interrupted or would-block read means nothing arrived yet, not a broken connection.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return ReadResult::nothing;
    error = std::strerror(errno);
    return ReadResult::failed;
}

bool Connection::flush(std::string& error)
{
    while (!outgoing_.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE, and
        // MSG_DONTWAIT keeps the loop from blocking.
        const ssize_t sent = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // A full socket buffer is not a failure: what is left stays queued for a later flush.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            error = std::strerror(errno);
            return false;
        }
        // A partial send removes only what went, so 10 of 100 bytes sent leaves 90 for the next
        // pass.
        outgoing_.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace signemu
