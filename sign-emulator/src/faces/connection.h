#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "faces/outgoing_bytes.h"
#include "memory/sign_memory.h"
#include "wire/busy_sign.h"
#include "wire/frame_decoder.h"

namespace signemu {

// One sender's connection to the sign. Each has its own decoder, so bytes of
// different senders never mix, and its own queue of bytes going back to it.
// The socket is non-blocking: neither reading nor answering one sender can
// hold up the others.
class Connection {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes reach the decoder through `busy`, which loses what a busy sign would lose;
    // the decoder logs through it too, so it sees each applied configuration.
    Connection(int fd, SignMemory& memory, BusySign& busy, unsigned ownAddress);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    int fd() const { return fd_; }
    FrameDecoder& decoder() { return *decoder_; }
    const FrameDecoder& decoder() const { return *decoder_; }
    Clock::time_point lastHeard() const { return lastHeard_; }
    // When this sender last completed a frame (or connected, before its first).
    Clock::time_point lastFrame() const { return lastFrame_; }

    enum class ReadResult { data, nothing, closed, failed };
    // Reads at most one buffer's worth of what has arrived and feeds it to the
    // decoder: one chunk per turn, so a fast sender cannot starve a slow one.
    ReadResult readSome(std::string& error);

    bool wantsToWrite() const { return !outgoing_.empty(); }
    // Sends what the socket takes now; false when the connection is broken.
    bool flush(std::string& error);
    // True once this sender let more answers wait than it may (it asks and never reads).
    bool overflowed() const { return overflowed_; }

private:
    // Queues bytes to go back to this sender; they leave as its socket takes them.
    void reply(std::string_view bytes);

    int fd_;
    BusySign& busy_;
    std::unique_ptr<FrameDecoder> decoder_;
    OutgoingBytes outgoing_{outgoingLimit};
    bool overflowed_ = false;
    Clock::time_point lastHeard_;
    Clock::time_point lastFrame_;
};

} // namespace signemu
