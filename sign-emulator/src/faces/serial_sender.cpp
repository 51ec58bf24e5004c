#include "faces/serial_sender.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace signemu {

SerialSender::SerialSender(SignMemory& memory, unsigned ownAddress, Log log)
    : log_(std::move(log)), decoder_(memory, log_, ownAddress)
{
    decoder_.setReply([this](std::string_view bytes) { reply(bytes); });
}

bool SerialSender::open(const std::string& linkPath, std::string& error) { return face_.open(linkPath, error); }

bool SerialSender::serve()
{
    char buffer[4096];
    const ssize_t count = ::read(face_.fd(), buffer, sizeof buffer);
    if (count <= 0)
        return false;
    const unsigned long framesBefore = decoder_.framesCompleted();
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
    return decoder_.framesCompleted() != framesBefore;
}

// Replies to reads go back whole; a peer that stopped reading loses them.
void SerialSender::reply(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(face_.fd(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            log_(std::string("reply not delivered: ") + std::strerror(errno));
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace signemu
