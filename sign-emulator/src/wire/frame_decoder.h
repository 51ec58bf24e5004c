#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "commands/command_runner.h"
#include "memory/sign_memory.h"

namespace signemu {

// The sign's own type code: a full-matrix sign. "Z" (all signs) is accepted too.
inline constexpr char ownTypeCode = '^';

// Reads a byte stream the way the sign reads its input line: sync NULs, SOH,
// type code, address, then STX-separated commands until EOT, each optionally
// closed by ETX, with or without a checksum after it. Bytes may arrive in any chunks; decoded
// commands change `memory` and each one produces a log line.
class FrameDecoder {
public:
    using Log = std::function<void(const std::string&)>;

    // Gets each answer to a read as a whole reply frame.
    using Reply = std::function<void(std::string_view)>;

    FrameDecoder(SignMemory& memory, Log log, unsigned ownAddress = 0);

    // Answers to reads go here, to the link this decoder reads from.
    void setReply(Reply reply);
    void setHostClock(CommandRunner::HostClock clock) { runner_.setHostClock(std::move(clock)); }

    void feed(std::string_view bytes);
    // The connection ended: anything unfinished is reported and dropped.
    void endOfStream();

    // Inside a frame: past its SOH and not yet at its EOT.
    bool midFrame() const { return state_ != State::idle; }
    // The sender paused inside a frame for longer than the sign waits
    // between two bytes: the sign drops the frame and waits for the next SOH.
    void dropAfterPause(long pauseMs);

    // Frames addressed to this sign that reached their EOT.
    unsigned long framesCompleted() const { return framesCompleted_; }
    // Bumped whenever the memory's contents change.
    unsigned long memoryChanges() const { return runner_.changes(); }

private:
    enum class State { idle, typeCode, address, expectStx, command, checksum, afterChecksum, skipToEot };

    void onByte(char byte);
    void commandByte(char byte);
    void checksumByte(char byte);
    void afterChecksumByte(char byte);
    void startFrame();
    void beginCommand();
    void endFrame();
    void checkAddress();
    void verifyChecksum();
    void reportStrayBytes();

    void execute(std::string_view command) { runner_.run(command); }

    Log log_;
    CommandRunner runner_;
    unsigned ownAddress_;
    State state_ = State::idle;
    char typeCode_ = 0;
    std::string address_;
    std::string command_;
    std::string checksumDigits_;
    std::size_t strayBytes_ = 0;
    unsigned long framesCompleted_ = 0;
};

} // namespace signemu
