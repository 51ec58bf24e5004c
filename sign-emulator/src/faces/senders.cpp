#include "faces/senders.h"

#include <algorithm>
#include <utility>

namespace signemu {
namespace {

// How many senders are served at once.
constexpr std::size_t maxConnections = 32;

// A connection that says nothing for this long is dropped, so one stuck
// sender cannot keep the sign from everyone else.
constexpr auto idleLimit = std::chrono::seconds(60);

long msBetween(Connection::Clock::time_point from, Connection::Clock::time_point to)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

} // namespace

Senders::Senders(SignMemory& memory, BusySign& busy, unsigned ownAddress, std::chrono::milliseconds packetTimeout,
    Log log, Touched touched)
    : memory_(memory), busy_(busy), ownAddress_(ownAddress), packetTimeout_(packetTimeout), log_(std::move(log)),
      touched_(std::move(touched))
{
}

void Senders::watch(std::vector<pollfd>& watched) const
{
    const auto now = Connection::Clock::now();
    for (const auto& each : served_)
        watched.push_back(pollfd{each.connection->fd(), each.connection->events(now), 0});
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
    Connection& connection = *each.connection;
    // A sender that shut its side and then went altogether cannot take what it was owed.
    if ((events & POLLOUT) != 0 && !connection.flush(error))
        return end(index, connection.finishing() ? "connection closed" : "connection lost: " + error);
    // Once it is owed nothing more, deliverPaced() ends it.
    if (connection.finishing()) {
        if ((events & (POLLHUP | POLLERR)) != 0)
            end(index, "connection closed");
        return;
    }
    if ((events & (POLLIN | POLLHUP | POLLERR)) == 0)
        return;
    const auto result = connection.readSome(error);
    // Shut for sending is not gone: the answers to what it asked still go back, as a serial
    // server sends what the line brings after the client is done.
    if (result == Connection::ReadResult::closed && (events & (POLLHUP | POLLERR)) == 0 && connection.owesSender())
        return connection.stopReading();
    if (result == Connection::ReadResult::closed)
        return end(index, "connection closed");
    if (result == Connection::ReadResult::failed)
        return end(index, "connection lost: " + error);
    auto& decoder = each.connection->decoder();
    if (decoder.framesCompleted() != each.framesSeen) {
        each.framesSeen = decoder.framesCompleted();
        touched_();
    }
    if (each.connection->overflowed()) {
        end(index,
            "connection dropped: the sender does not read its answers (more than " + std::to_string(outgoingLimit >> 10)
                + " KiB waiting)");
    }
}

void Senders::deliverPaced()
{
    const auto now = Connection::Clock::now();
    for (std::size_t index = served_.size(); index-- > 0;) {
        auto& each = served_[index];
        if (each.connection->deliverDue(now)) {
            each.framesSeen = each.connection->decoder().framesCompleted();
            touched_();
        }
        // A sender done sending whose last data asked for nothing is owed nothing more.
        if (each.connection->finishing() && !each.connection->owesSender())
            end(index, "connection closed");
    }
}

void Senders::checkPauses()
{
    const auto now = Connection::Clock::now();
    for (std::size_t index = served_.size(); index-- > 0;) {
        Connection& connection = *served_[index].connection;
        if (now - connection.lastHeard() > idleLimit)
            end(index, "connection idle for too long; dropped");
        else
            connection.dropPausedFrame(now);
    }
}

int Senders::msToNextPause(int longest) const
{
    const auto now = Connection::Clock::now();
    long next = longest;
    for (const auto& each : served_) {
        const Connection& connection = *each.connection;
        auto due = connection.lastHeard() + idleLimit;
        if (packetTimeout_.count() > 0 && connection.decoder().midFrame())
            due = connection.lastHeard() + packetTimeout_ + std::chrono::milliseconds(1);
        next = std::min(next, std::max(0L, msBetween(now, due)));
        next = std::min(next, static_cast<long>(connection.msUntilLineFree(longest)));
    }
    return static_cast<int>(next);
}

void Senders::acceptFrom(PeerSource& listener, const std::optional<SerialLine>& comPortLine)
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
    if (served_.size() >= maxConnections)
        makeRoom();
    const std::string who = listener.lastPeer();
    log_(who.empty() ? "connection opened" : "connection opened by " + who);
    auto comPort = comPortLine ? std::make_unique<ComPortLink>(*comPortLine, log_) : nullptr;
    served_.push_back(
        Served{std::make_unique<Connection>(peer, memory_, busy_, ownAddress_, packetTimeout_, std::move(comPort))});
}

// Every place is taken: the sender that has gone longest without completing
// a frame gives way, so senders that only hold a place cannot lock others out.
void Senders::makeRoom()
{
    const auto stalest = std::min_element(served_.begin(), served_.end(),
        [](const Served& a, const Served& b) { return a.connection->lastFrame() < b.connection->lastFrame(); });
    const long quietMs = msBetween(stalest->connection->lastFrame(), Connection::Clock::now());
    end(static_cast<std::size_t>(stalest - served_.begin()),
        "connection dropped to make room for a new sender: all " + std::to_string(maxConnections)
            + " places taken, and it completed no frame for " + std::to_string(quietMs) + " ms");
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
    ++ended_;
}

} // namespace signemu
