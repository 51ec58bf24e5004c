#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "faces/connection.h"
#include "faces/socket_listener.h"
#include "memory/sign_memory.h"
#include "wire/busy_sign.h"

namespace signemu {

// Everyone connected to the sign's socket. Every sender is served at once,
// each through its own decoder; a command changes the sign when it is
// complete, so commands apply in the order they complete and a slow sender
// holds up nobody.
class Senders {
public:
    using Log = std::function<void(const std::string&)>;
    // Called when a sender completed a frame or left: the outputs mirror the sign.
    using Touched = std::function<void()>;

    Senders(SignMemory& memory, BusySign& busy, unsigned ownAddress, Log log, Touched touched);

    // More wait in the listen queue while every place is taken.
    bool hasRoom() const;
    // Adds one entry per sender, in order, for poll().
    void watch(std::vector<pollfd>& watched) const;
    // Serves each sender whose entry (from `first` on, as watch() laid them out) poll() marked.
    void serve(const pollfd* first);
    // Drops whoever has said nothing for too long.
    void dropIdle();
    // Takes the next caller from the listener, if it may write to the sign.
    void acceptFrom(SocketListener& listener);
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
    void end(std::size_t index, const std::string& why);

    SignMemory& memory_;
    BusySign& busy_;
    unsigned ownAddress_;
    Log log_;
    Touched touched_;
    std::vector<Served> served_;
    unsigned long ended_ = 0;
};

} // namespace signemu
