#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "faces/outgoing_bytes.h"
#include "faces/serial_face.h"
#include "faces/serial_line.h"
#include "memory/sign_memory.h"
#include "wire/busy_sign.h"
#include "wire/frame_decoder.h"

namespace signemu {

// Whoever writes to the serial face: one endless line into the sign's
// memory, with its own decoder, answered on the same line. Like a socket
// sender it goes through the busy model, and its answers wait in a bounded
// queue: the line is never written blocking. Paced, it takes bytes and sends
// answers no faster than the line's speed would carry them, so a client sees
// a real line's timing.
class SerialSender {
public:
    using Log = std::function<void(const std::string&)>;
    using Clock = std::chrono::steady_clock;

    SerialSender(SignMemory& memory, BusySign& busy, unsigned ownAddress, std::chrono::milliseconds packetTimeout,
        const SerialLine& line, Log log);

    // Makes the pseudo-terminal and its link at `linkPath` (see SerialFace).
    bool open(const std::string& linkPath, std::string& error);

    int fd() const { return face_.fd(); }
    const std::string& devicePath() const { return face_.devicePath(); }
    // What to watch the line for now: input when the line has carried the last bytes, output likewise.
    // What it leaves out, msToNextPause() then wakes the loop for.
    short events();

    // Handles what poll() reported; true when that completed a frame.
    bool serve(short events);
    // Drops a frame that paused too long.
    void checkPause();
    // Milliseconds until checkPause() or the line's pace has something to do, at most `longest`.
    int msToNextPause(int longest) const;

private:
    void reply(std::string_view bytes);
    void flush();
    // Logs once whenever the client's speed or stop bits come to differ from the line's.
    void compareClientSettings();
    // How many bytes the line carries in one turn, and when it is free again after them.
    std::size_t allowance() const;
    static Clock::time_point lineFreeAfter(Clock::time_point freeAt, std::size_t bytes, const SerialLine& line);

    SerialFace face_;
    BusySign& busy_;
    std::chrono::milliseconds packetTimeout_;
    SerialLine line_;
    Log log_;
    FrameDecoder decoder_;
    OutgoingBytes outgoing_{outgoingLimit};
    unsigned long answersDropped_ = 0; // since the queue last drained
    Clock::time_point lastHeard_ = Clock::now();
    Clock::time_point inFreeAt_{};  // paced: the line has carried what was read by then
    Clock::time_point outFreeAt_{}; // paced: the answers sent so far have left by then
    // What the last events() left out for the line's pace; due once its time has come, however
    // late the loop asks, so no poll sleeps past it.
    bool inHeld_ = false;
    bool outHeld_ = false;
    SerialFace::ClientSettings reported_;
};

} // namespace signemu
