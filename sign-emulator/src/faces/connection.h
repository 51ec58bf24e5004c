#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "faces/com_port_link.h"
#include "faces/outgoing_bytes.h"
#include "memory/sign_memory.h"
#include "wire/busy_sign.h"
#include "wire/frame_decoder.h"

namespace signemu {

// One sender's connection to the sign. Each has its own decoder, so bytes of
// different senders never mix, and its own queue of bytes going back to it.
// The socket is non-blocking: neither reading nor answering one sender can
// hold up the others. A connection to the TCP face in RFC 2217 mode speaks
// Telnet through its ComPortLink; any other carries the bytes as they are.
class Connection {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes reach the decoder through `busy`, which loses what a busy sign would lose;
    // the decoder logs through it too, so it sees each applied configuration.
    // A pause of more than `packetTimeout` inside a frame drops it (zero: never).
    // `comPort`: the Telnet COM-port link the bytes pass through; none: raw bytes.
    Connection(int fd, SignMemory& memory, BusySign& busy, unsigned ownAddress, std::chrono::milliseconds packetTimeout,
        std::unique_ptr<ComPortLink> comPort = nullptr);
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
    // Through a COM-port link, the data goes to the decoder as the line carries it.
    ReadResult readSome(std::string& error);
    // Hands the decoder what the line carries now of the data read before;
    // true when that completed a frame.
    bool deliverDue(Clock::time_point now);
    // Drops the frame in progress if its sender has paused too long; true if it did.
    bool dropPausedFrame(Clock::time_point now);

    // What to watch the socket for now (poll's events): input unless data read
    // before still waits for the line, output when something is due.
    short events(Clock::time_point now) const;
    // Milliseconds until the line is free for what waits, at most `longest`.
    int msUntilLineFree(int longest) const { return comPort_ ? comPort_->msUntilFree(longest) : longest; }
    // Sends what the socket takes now; false when the connection is broken.
    bool flush(std::string& error);
    // True once this sender let more answers wait than it may (it asks and never reads).
    bool overflowed() const { return overflowed_; }
    // The sender shut its side: nothing more is read from it, and it is owed only what its
    // data already asked for.
    void stopReading() { finishing_ = true; }
    bool finishing() const { return finishing_; }
    // Something is still due to the sender: its data waiting for the line, or answers not yet sent.
    bool owesSender() const;

private:
    // Queues bytes to go back to this sender; they leave as its socket takes them.
    void reply(std::string_view bytes);
    // Queues bytes ready for the wire.
    void queue(std::string_view wire);
    // Bytes that reached the sign's input now.
    void heard(std::string_view bytes, Clock::time_point now);

    int fd_;
    BusySign& busy_;
    std::chrono::milliseconds packetTimeout_;
    std::unique_ptr<FrameDecoder> decoder_;
    std::unique_ptr<ComPortLink> comPort_;
    OutgoingBytes outgoing_{outgoingLimit};
    bool overflowed_ = false;
    bool finishing_ = false;
    Clock::time_point lastHeard_;
    Clock::time_point lastFrame_;
};

} // namespace signemu
