#include "faces/serial_sender.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace signemu {
namespace {

// What one turn reads or sends on an unpaced line.
constexpr std::size_t readChunk = 4096;

} // namespace

SerialSender::SerialSender(SignMemory& memory, BusySign& busy, unsigned ownAddress,
    std::chrono::milliseconds packetTimeout, const SerialLine& line, Log log)
    : busy_(busy), packetTimeout_(packetTimeout), line_(line), log_(std::move(log)),
      decoder_(memory, busy.watching(), ownAddress), pace_(line.characterTime(), line.paced)
{
    decoder_.setReply([this](std::string_view bytes) { reply(bytes); });
    reported_ = {line_.baud, line_.stopBits};
}

bool SerialSender::open(const std::string& linkPath, std::string& error) { return face_.open(linkPath, line_, error); }

short SerialSender::events() const
{
    const auto now = Clock::now();
    short wanted = 0;
    if (pace_.inFree(now))
        wanted |= POLLIN;
    if (!outgoing_.empty() && pace_.outFree(now))
        wanted |= POLLOUT;
    return wanted;
}

bool SerialSender::serve(short events)
{
    if ((events & POLLOUT) != 0)
        flush();
    if ((events & POLLIN) == 0)
        return false;
    char buffer[readChunk];
    const ssize_t count = ::read(face_.fd(), buffer, pace_.allowance(sizeof buffer));
    if (count <= 0)
        return false;
    // The pause before these bytes counts even when nothing woke the loop in it.
    checkPause();
    lastHeard_ = Clock::now();
    pace_.carriedIn(static_cast<std::size_t>(count));
    compareClientSettings();
    const unsigned long framesBefore = decoder_.framesCompleted();
    busy_.feed(decoder_, std::string_view(buffer, static_cast<std::size_t>(count)), lastHeard_);
    flush();
    return decoder_.framesCompleted() != framesBefore;
}

void SerialSender::compareClientSettings()
{
    const auto client = face_.clientSettings();
    if (client.baud == 0 || client == reported_)
        return;
    reported_ = client;
    if (client.baud == line_.baud && client.stopBits == line_.stopBits) {
        log_("serial line: the client's settings now match " + line_.text());
        return;
    }
    log_("serial line: settings differ: the client set " + std::to_string(client.baud) + " baud, "
        + std::to_string(client.stopBits) + " stop bit(s); this sign is set to " + line_.text()
        + " (on a real line its frames would arrive garbled; data bits and parity cannot be seen on a "
          "pseudo-terminal)");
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
    if (outgoing_.empty() || !pace_.outFree(Clock::now()))
        return;
    std::string error;
    const std::size_t before = outgoing_.waiting();
    const auto sent = outgoing_.sendTo(face_.fd(), error, pace_.allowance(readChunk));
    pace_.carriedOut(before - outgoing_.waiting());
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
    const int next = pace_.msUntilFree(longest, !outgoing_.empty());
    if (packetTimeout_.count() == 0 || !decoder_.midFrame())
        return next;
    const auto due = lastHeard_ + packetTimeout_ + std::chrono::milliseconds(1);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, next));
}

} // namespace signemu
