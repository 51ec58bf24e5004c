/*
 * Deadline-bound I/O on non-blocking descriptors. writeBefore loops until every byte is taken,
 * polling only when the descriptor is full. readBefore returns after the first chunk arrives. Both
 * retry EINTR and report a kind with errno. dropWaitingInput empties what is already queued.
 */
#include "transports/posix/fd_io.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace betabrite {

int millisecondsLeft(Link::Clock::time_point deadline)
{
    // Rounded up, so 0.4 ms left polls for 1 ms rather than 0, which would return at once; a
    // deadline already past gives 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Link::Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

WriteOutcome writeBefore(
    int fd, bool isSocket, const unsigned char* bytes, std::size_t length, Link::Clock::time_point deadline)
{
    WriteOutcome outcome;
    while (outcome.sent < length) {
        // MSG_NOSIGNAL: a vanished peer must not kill the program with SIGPIPE.
        const ssize_t n = isSocket ? send(fd, bytes + outcome.sent, length - outcome.sent, MSG_NOSIGNAL)
                                   : ::write(fd, bytes + outcome.sent, length - outcome.sent);
        // n == 0 and EAGAIN both fall through to the deadline check and the poll.
        if (n > 0)
            outcome.sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            outcome.kind = WriteOutcome::Kind::failed;
            outcome.error = errno;
            return outcome;
        }
        // Checked before the deadline, so a write that finishes just late still reports done.
        if (outcome.sent == length)
            break;
        // Checked on every pass: a peer that takes a little at a time must not stretch the wait.
        if (Link::Clock::now() >= deadline) {
            outcome.kind = WriteOutcome::Kind::timedOut;
            return outcome;
        }
        // After progress the descriptor may take more, so it is written again without polling.
        if (n > 0)
            continue;
        pollfd room{fd, POLLOUT, 0};
        const int ready = poll(&room, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            outcome.kind = WriteOutcome::Kind::failed;
            outcome.error = errno;
            return outcome;
        }
        if (ready == 0) {
            outcome.kind = WriteOutcome::Kind::timedOut;
            return outcome;
        }
        // A hang-up that still shows POLLOUT loops back, and the write itself then reports the
        // failure with its errno.
        if ((room.revents & POLLHUP) != 0 && (room.revents & POLLOUT) == 0) {
            outcome.kind = WriteOutcome::Kind::hungUp;
            return outcome;
        }
    }
    return outcome;
}

ReadOutcome readBefore(int fd, std::string& into, Link::Clock::time_point deadline)
{
    for (;;) {
        char buffer[4096];
        // Read first and poll only when it would block; 0 bytes means the peer closed.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            // Returns after one chunk; the caller calls again for more.
            return {ReadOutcome::Kind::data, 0};
        }
        if (n == 0)
            return {ReadOutcome::Kind::closed, 0};
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return {ReadOutcome::Kind::failed, errno};
        if (Link::Clock::now() >= deadline)
            return {ReadOutcome::Kind::nothing, 0};
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, millisecondsLeft(deadline));
        // An interrupted poll just loops back to the read.
        if (ready < 0 && errno != EINTR)
            return {ReadOutcome::Kind::failed, errno};
        if (ready == 0)
            return {ReadOutcome::Kind::nothing, 0};
        // Only a bare hang-up ends here. POLLIN with POLLHUP goes back to read what is left, and
        // POLLERR goes back so the read reports errno.
        if (ready > 0 && (waiting.revents & (POLLIN | POLLHUP | POLLERR)) == POLLHUP)
            return {ReadOutcome::Kind::closed, 0};
    }
}

void dropWaitingInput(int fd)
{
    char buffer[4096];
    // Bounded, so a peer that never stops talking cannot keep us here.
    for (int round = 0; round < 64; ++round) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Stops at end of input, at EAGAIN (nothing left) or on any error; an interrupted read
        // uses up a round.
        if (n <= 0 && !(n < 0 && errno == EINTR))
            return;
    }
}

} // namespace betabrite
