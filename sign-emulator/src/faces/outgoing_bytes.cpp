#include "faces/outgoing_bytes.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace signemu {
namespace {

// send() for sockets (no SIGPIPE, never blocking), write() for anything else.
ssize_t writeSome(int fd, const char* data, std::size_t length)
{
    const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == ENOTSOCK)
        return ::write(fd, data, length);
    return sent;
}

} // namespace

bool OutgoingBytes::add(std::string_view bytes)
{
    if (waiting() + bytes.size() > limit_)
        return false;
    if (sent_ > 0 && sent_ >= bytes_.size() / 2) {
        // Most of the buffer is sent: move the rest to the front once, not on every send.
        bytes_.erase(0, sent_);
        sent_ = 0;
    }
    bytes_.append(bytes);
    return true;
}

void OutgoingBytes::clear()
{
    bytes_.clear();
    sent_ = 0;
}

OutgoingBytes::Sent OutgoingBytes::sendTo(int fd, std::string& error, std::size_t most)
{
    while (!empty()) {
        if (most == 0)
            return Sent::some;
        const ssize_t sent = writeSome(fd, bytes_.data() + sent_, std::min(waiting(), most));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Sent::some;
        if (sent <= 0) {
            error = sent < 0 ? std::strerror(errno) : "nothing taken";
            return Sent::failed;
        }
        sent_ += static_cast<std::size_t>(sent);
        most -= static_cast<std::size_t>(sent);
    }
    clear();
    return Sent::all;
}

} // namespace signemu
