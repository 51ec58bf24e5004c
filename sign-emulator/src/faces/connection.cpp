#include "faces/connection.h"

#include <sys/socket.h>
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
      lastHeard_(Clock::now())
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
        busy_.feed(*decoder_, std::string_view(buffer.data(), static_cast<std::size_t>(count)), lastHeard_);
        return ReadResult::data;
    }
    if (count == 0)
        return ReadResult::closed;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return ReadResult::nothing;
    error = std::strerror(errno);
    return ReadResult::failed;
}

bool Connection::flush(std::string& error)
{
    while (!outgoing_.empty()) {
        const ssize_t sent = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            error = std::strerror(errno);
            return false;
        }
        outgoing_.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace signemu
