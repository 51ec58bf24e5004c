#include "faces/serial_sender.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace signemu {
namespace {

// The line's pace is kept in turns of this length: short enough that a frame
// arrives as it would, long enough that the loop wakes seldom.
constexpr auto paceTurn = std::chrono::milliseconds(10);

int msUntil(SerialSender::Clock::time_point due, int longest)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - SerialSender::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, longest));
}

} // namespace

SerialSender::SerialSender(SignMemory& memory, BusySign& busy, unsigned ownAddress,
    std::chrono::milliseconds packetTimeout, const SerialLine& line, Log log)
    : busy_(busy), packetTimeout_(packetTimeout), line_(line), log_(std::move(log)),
      decoder_(memory, busy.watching(), ownAddress)
{
    decoder_.setReply([this](std::string_view bytes) { reply(bytes); });
    reported_ = {line_.baud, line_.stopBits};
}

bool SerialSender::open(const std::string& linkPath, std::string& error) { return face_.open(linkPath, line_, error); }

std::size_t SerialSender::allowance() const
{
    if (!line_.paced)
        return 4096;
    const auto perTurn = static_cast<std::size_t>(paceTurn / line_.characterTime());
    return std::max<std::size_t>(1, perTurn);
}

// The line was busy until `freeAt` (or idle since); `bytes` more keep it busy for their time.
SerialSender::Clock::time_point SerialSender::lineFreeAfter(
    Clock::time_point freeAt, std::size_t bytes, const SerialLine& line)
{
    const auto now = Clock::now();
    // Within a turn of the last bytes the line runs on from where they ended, so wake-up
    // delays do not add up; after an idle spell it starts afresh now.
    const auto from = now - freeAt <= paceTurn ? freeAt : now;
    return from + line.characterTime() * static_cast<long long>(bytes);
}

short SerialSender::events()
{
    const auto now = Clock::now();
    inHeld_ = line_.paced && now < inFreeAt_;
    outHeld_ = !outgoing_.empty() && line_.paced && now < outFreeAt_;
    short wanted = 0;
    if (!inHeld_)
        wanted |= POLLIN;
    if (!outgoing_.empty() && !outHeld_)
        wanted |= POLLOUT;
    return wanted;
}

bool SerialSender::serve(short events)
{
    if ((events & POLLOUT) != 0)
        flush();
    if ((events & POLLIN) == 0)
        return false;
    char buffer[4096];
    const ssize_t count = ::read(face_.fd(), buffer, std::min(sizeof buffer, allowance()));
    if (count <= 0)
        return false;
    // The pause before these bytes counts even when nothing woke the loop in it.
    checkPause();
    lastHeard_ = Clock::now();
    if (line_.paced)
        inFreeAt_ = lineFreeAfter(inFreeAt_, static_cast<std::size_t>(count), line_);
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
    if (outgoing_.empty() || (line_.paced && Clock::now() < outFreeAt_))
        return;
    std::string error;
    const std::size_t before = outgoing_.waiting();
    const auto sent = outgoing_.sendTo(face_.fd(), error, allowance());
    if (line_.paced)
        outFreeAt_ = lineFreeAfter(outFreeAt_, before - outgoing_.waiting(), line_);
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
    // Decided by what events() left out, not by the time now: the line may have come free
    // between the two calls, and then nothing else would wake the loop before `longest`.
    int next = longest;
    if (inHeld_)
        next = msUntil(inFreeAt_, next);
    if (outHeld_ && !outgoing_.empty())
        next = msUntil(outFreeAt_, next);
    if (packetTimeout_.count() == 0 || !decoder_.midFrame())
        return next;
    return msUntil(lastHeard_ + packetTimeout_ + std::chrono::milliseconds(1), next);
}

} // namespace signemu
