#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "faces/outgoing_bytes.h"
#include "faces/serial_face.h"
#include "memory/sign_memory.h"
#include "wire/busy_sign.h"
#include "wire/frame_decoder.h"

namespace signemu {

// Whoever writes to the serial face: one endless line into the sign's
// memory, with its own decoder, answered on the same line. Like a socket
// sender it goes through the busy model, and its answers wait in a bounded
// queue: the line is never written blocking.
class SerialSender {
public:
    using Log = std::function<void(const std::string&)>;
    using Clock = std::chrono::steady_clock;

    SerialSender(
        SignMemory& memory, BusySign& busy, unsigned ownAddress, std::chrono::milliseconds packetTimeout, Log log);

    // Makes the pseudo-terminal and its link at `linkPath` (see SerialFace).
    bool open(const std::string& linkPath, std::string& error);

    int fd() const { return face_.fd(); }
    const std::string& devicePath() const { return face_.devicePath(); }
    bool wantsToWrite() const { return !outgoing_.empty(); }

    // Handles what poll() reported; true when that completed a frame.
    bool serve(short events);
    // Drops a frame that paused too long.
    void checkPause();
    // Milliseconds until checkPause() has something to do, at most `longest`.
    int msToNextPause(int longest) const;

private:
    void reply(std::string_view bytes);
    void flush();

    SerialFace face_;
    BusySign& busy_;
    std::chrono::milliseconds packetTimeout_;
    Log log_;
    FrameDecoder decoder_;
    OutgoingBytes outgoing_{outgoingLimit};
    unsigned long answersDropped_ = 0; // since the queue last drained
    Clock::time_point lastHeard_ = Clock::now();
};

} // namespace signemu
