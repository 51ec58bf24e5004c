// One open way to the sign, whatever carries the bytes: each transport here is one kind.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace betabrite {

class Link {
public:
    using Clock = std::chrono::steady_clock;

    Link() = default;
    virtual ~Link() = default;
    // A link owns what it opened and gives it back once.
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends the bytes as one frame; returns how many the other side took, 0 when the transfer failed.
    virtual std::size_t write(const unsigned char* bytes, std::size_t length) = 0;

    // Whether the sign's answers to reads come back on this link (a serial line, a network, the emulated sign).
    virtual bool answersReads() const { return false; }

    enum class Heard { data, nothing, failed };
    // Appends what the sign sent, waiting for something until `deadline`; `failed` (told) when the link broke.
    virtual Heard readSome(std::string& into, Clock::time_point deadline)
    {
        (void)into;
        (void)deadline;
        return Heard::failed;
    }

    // Throws away whatever arrived unasked, so an old answer is not taken for a new one.
    virtual void discardInput() {}
};

} // namespace betabrite
