#pragma once

#include <string>

namespace signemu {

// Where senders come from: a listening socket of some kind.
class PeerSource {
public:
    PeerSource() = default;
    virtual ~PeerSource() = default;
    PeerSource(const PeerSource&) = delete;
    PeerSource& operator=(const PeerSource&) = delete;

    // Accepts one connection, non-blocking. Returns its fd, or -1 with `error`
    // set (empty when the caller left before being accepted).
    virtual int acceptPeer(std::string& error) = 0;
    // Who the last accepted connection came from, for the log; empty when this kind of
    // listener cannot tell.
    virtual std::string lastPeer() const { return {}; }
};

} // namespace signemu
