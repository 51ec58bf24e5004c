#include "faces/senders.h"

#include <utility>

namespace signemu {
namespace {

// How many senders are served at once; more wait in the listen queue.
constexpr std::size_t maxConnections = 32;

// A connection that says nothing for this long is dropped, so one stuck
// sender cannot keep the sign from everyone else.
constexpr auto idleLimit = std::chrono::seconds(60);

} // namespace

Senders::Senders(SignMemory& memory, BusySign& busy, unsigned ownAddress, Log log, Touched touched)
    : memory_(memory), busy_(busy), ownAddress_(ownAddress), log_(std::move(log)), touched_(std::move(touched))
{
}

bool Senders::hasRoom() const { return served_.size() < maxConnections; }

void Senders::watch(std::vector<pollfd>& watched) const
{
    for (const auto& each : served_) {
        const short events = POLLIN | (each.connection->wantsToWrite() ? POLLOUT : 0);
        watched.push_back(pollfd{each.connection->fd(), events, 0});
    }
}

void Senders::serve(const pollfd* first)
{
    // Walk backwards so ending a connection does not shift those still to visit.
    for (std::size_t index = served_.size(); index-- > 0;) {
        if (first[index].revents != 0)
            serveOne(index, first[index].revents);
    }
}

void Senders::serveOne(std::size_t index, short events)
{
    std::string error;
    auto& each = served_[index];
    if ((events & POLLOUT) != 0 && !each.connection->flush(error))
        return end(index, "connection lost: " + error);
    if ((events & (POLLIN | POLLHUP | POLLERR)) == 0)
        return;
    const auto result = each.connection->readSome(error);
    if (result == Connection::ReadResult::closed)
        return end(index, "connection closed");
    if (result == Connection::ReadResult::failed)
        return end(index, "connection lost: " + error);
    auto& decoder = each.connection->decoder();
    if (decoder.framesCompleted() != each.framesSeen) {
        each.framesSeen = decoder.framesCompleted();
        touched_();
    }
}

void Senders::dropIdle()
{
    for (std::size_t index = served_.size(); index-- > 0;) {
        if (Connection::Clock::now() - served_[index].connection->lastHeard() > idleLimit)
            end(index, "connection idle for too long; dropped");
    }
}

void Senders::acceptFrom(SocketListener& listener)
{
    std::string error;
    const int peer = listener.acceptPeer(error);
    if (peer < 0) {
        if (!error.empty()) {
            log_(error);
            ++ended_;
        }
        return;
    }
    log_("connection opened");
    served_.push_back(Served{std::make_unique<Connection>(peer, memory_, busy_, ownAddress_)});
}

void Senders::closeAll()
{
    while (!served_.empty())
        end(served_.size() - 1, "connection closed: emulator stopping");
}

void Senders::end(std::size_t index, const std::string& why)
{
    served_[index].connection->decoder().endOfStream();
    served_.erase(served_.begin() + static_cast<std::ptrdiff_t>(index));
    log_(why);
    touched_();
    ++ended_;
}

} // namespace signemu
