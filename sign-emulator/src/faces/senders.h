#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faces/connection.h"
#include "faces/peer_source.h"
#include "faces/serial_line.h"
#include "memory/sign_memory.h"
#include "wire/busy_sign.h"

namespace signemu {

// Everyone connected to the sign's socket. Every sender is served at once,
// each through its own decoder; a command changes the sign when it is
// complete, so commands apply in the order they complete and a slow sender
// holds up nobody. When every place is taken, a new sender takes the place
// of the one that has gone longest without completing a frame.
class Senders {
public:
    using Log = std::function<void(const std::string&)>;
    // Called when a sender completed a frame or left: the outputs mirror the sign.
    using Touched = std::function<void()>;

    // `packetTimeout`: the longest pause inside a frame before the frame is dropped (zero: none).
    Senders(SignMemory& memory, BusySign& busy, unsigned ownAddress, std::chrono::milliseconds packetTimeout, Log log,
        Touched touched);

    // Adds one entry per sender, in order, for poll().
    void watch(std::vector<pollfd>& watched) const;
    // Serves each sender whose entry (from `first` on, as watch() laid them out) poll() marked.
    void serve(const pollfd* first);
    // Hands each decoder the data its line carries now (RFC 2217 clients).
    void deliverPaced();
    // Drops the frames that paused too long and the senders that said nothing for too long.
    void checkPauses();
    // Milliseconds until checkPauses() has something to do, at most `longest`.
    int msToNextPause(int longest) const;
    // Takes the next caller from a listener, if it may write to the sign. With
    // `comPortLine`, the caller speaks Telnet with COM-port control (RFC 2217),
    // and the sign's line is set so.
    void acceptFrom(PeerSource& listener, const std::optional<SerialLine>& comPortLine = std::nullopt);
    // Ends every connection, each with its line.
    void closeAll();

    // Connections ended so far (refused callers included).
    unsigned long ended() const { return ended_; }

private:
    struct Served {
        std::unique_ptr<Connection> connection;
        unsigned long framesSeen = 0;
    };

    void serveOne(std::size_t index, short events);
    void makeRoom();
    void end(std::size_t index, const std::string& why);

    SignMemory& memory_;
    BusySign& busy_;
    unsigned ownAddress_;
    std::chrono::milliseconds packetTimeout_;
    Log log_;
    Touched touched_;
    std::vector<Served> served_;
    unsigned long ended_ = 0;
};

} // namespace signemu
