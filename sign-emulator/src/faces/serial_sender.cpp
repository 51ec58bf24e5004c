#include "faces/serial_sender.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace signemu {

SerialSender::SerialSender(
    SignMemory& memory, BusySign& busy, unsigned ownAddress, std::chrono::milliseconds packetTimeout, Log log)
    : busy_(busy), packetTimeout_(packetTimeout), log_(std::move(log)), decoder_(memory, busy.watching(), ownAddress)
{
    decoder_.setReply([this](std::string_view bytes) { reply(bytes); });
}

bool SerialSender::open(const std::string& linkPath, std::string& error) { return face_.open(linkPath, error); }

bool SerialSender::serve(short events)
{
    if ((events & POLLOUT) != 0)
        flush();
    if ((events & POLLIN) == 0)
        return false;
    char buffer[4096];
    const ssize_t count = ::read(face_.fd(), buffer, sizeof buffer);
    if (count <= 0)
        return false;
    lastHeard_ = Clock::now();
    const unsigned long framesBefore = decoder_.framesCompleted();
    busy_.feed(decoder_, std::string_view(buffer, static_cast<std::size_t>(count)), lastHeard_);
    flush();
    return decoder_.framesCompleted() != framesBefore;
}

// Answers leave as the line takes them; a client that never reads them
// loses what would pass the limit, and the line goes on being read.
void SerialSender::reply(std::string_view bytes)
{
    if (outgoing_.add(bytes))
        return;
    if (answersDropped_++ == 0) {
        log_("serial line: the client does not read its answers (" + std::to_string(outgoing_.waiting())
            + " bytes waiting); further answers dropped until it does");
    }
}

void SerialSender::flush()
{
    std::string error;
    const auto sent = outgoing_.sendTo(face_.fd(), error);
    if (sent == OutgoingBytes::Sent::failed) {
        log_("serial line: answers not delivered: " + error);
        outgoing_.clear();
    }
    if (sent != OutgoingBytes::Sent::some && answersDropped_ > 0) {
        log_("serial line: answers go out again; " + std::to_string(answersDropped_) + " were dropped");
        answersDropped_ = 0;
    }
}

void SerialSender::checkPause()
{
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastHeard_);
    if (packetTimeout_.count() > 0 && decoder_.midFrame() && quiet > packetTimeout_)
        decoder_.dropAfterPause(static_cast<long>(quiet.count()));
}

int SerialSender::msToNextPause(int longest) const
{
    if (packetTimeout_.count() == 0 || !decoder_.midFrame())
        return longest;
    const auto due = lastHeard_ + packetTimeout_ + std::chrono::milliseconds(1);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, longest));
}

} // namespace signemu
