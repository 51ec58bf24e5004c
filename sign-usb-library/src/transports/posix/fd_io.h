// Writing and reading a non-blocking descriptor against a deadline, as every POSIX link does.
#pragma once

#include "transports/link.h"

#include <cstddef>
#include <string>

namespace betabrite {

// Milliseconds left until the deadline, never negative.
int millisecondsLeft(Link::Clock::time_point deadline);

struct WriteOutcome {
    enum class Kind { done, timedOut, failed, hungUp };
    Kind kind = Kind::done;
    std::size_t sent = 0;
    int error = 0; // errno for `failed`
};

// Sends all the bytes (MSG_NOSIGNAL on sockets), waiting for room until the deadline.
WriteOutcome writeBefore(
    int fd, bool isSocket, const unsigned char* bytes, std::size_t length, Link::Clock::time_point deadline);

struct ReadOutcome {
    enum class Kind { data, nothing, closed, failed };
    Kind kind = Kind::nothing;
    int error = 0;
};

// Appends what arrives, waiting for the first byte until the deadline.
ReadOutcome readBefore(int fd, std::string& into, Link::Clock::time_point deadline);

// Reads and drops whatever is waiting now.
void dropWaitingInput(int fd);

} // namespace betabrite
