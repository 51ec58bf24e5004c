#include "transports/posix/held_line.h"

#include <atomic>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace betabrite {
namespace {

// What giving the line back takes, in static storage, so that a signal handler can reach it
// without a lock or an allocation. Each change to the line is noted before it is made: a give-back
// at any moment undoes at least what was done, and undoing a change not yet made costs nothing.
struct ReachableLine {
    enum State { free, filling, held, givingBack, givenBack };
    std::atomic<int> state{free};
    int fd = -1;
    termios original{};
    bool hasOriginal = false;
    std::atomic<bool> settingsChanged{false};
    std::atomic<bool> madeExclusive{false};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

ReachableLine reachable;

bool claim(int fd, const std::optional<termios>& original)
{
    int expected = ReachableLine::free;
    if (!reachable.state.compare_exchange_strong(expected, ReachableLine::filling))
        return false;
    reachable.fd = fd;
    reachable.hasOriginal = original.has_value();
    if (original)
        reachable.original = *original;
    reachable.settingsChanged.store(false);
    reachable.madeExclusive.store(false);
    reachable.state.store(ReachableLine::held);
    return true;
}

// After the line itself was put back: no give-back may touch the descriptor once it is closed.
void forget()
{
    for (;;) {
        int seen = ReachableLine::held;
        if (reachable.state.compare_exchange_strong(seen, ReachableLine::free))
            return;
        if (seen == ReachableLine::givenBack) {
            reachable.state.store(ReachableLine::free);
            return;
        }
        // A handler on another thread is giving it back: a few system calls.
        std::this_thread::yield();
    }
}

} // namespace

HeldLine::HeldLine(int fd) : fd_(fd)
{
    termios current{};
    if (tcgetattr(fd_, &current) == 0)
        original_ = current;
    reachable_ = claim(fd_, original_);
}

HeldLine::HeldLine(HeldLine&& other) noexcept
    : fd_(other.fd_), original_(other.original_), settingsChanged_(other.settingsChanged_),
      madeExclusive_(other.madeExclusive_), reachable_(other.reachable_)
{
    other.fd_ = -1;
    other.reachable_ = false;
}

HeldLine::~HeldLine()
{
    if (fd_ < 0)
        return;
    // TCSANOW: a port that stopped sending must not hold the close.
    if (settingsChanged_ && original_)
        tcsetattr(fd_, TCSANOW, &*original_);
    if (madeExclusive_)
        ioctl(fd_, TIOCNXCL);
    if (reachable_)
        forget();
    close(fd_);
}

bool HeldLine::makeExclusive()
{
    // Another program's exclusive mode (only root gets past it) is not ours to end on close.
    int already = 0;
    if (ioctl(fd_, TIOCGEXCL, &already) == 0 && already != 0)
        return true;
    if (reachable_)
        reachable.madeExclusive.store(true);
    if (ioctl(fd_, TIOCEXCL) != 0) {
        if (reachable_)
            reachable.madeExclusive.store(false);
        return false;
    }
    madeExclusive_ = true;
    return true;
}

bool HeldLine::setTerminal(const termios& wanted)
{
    settingsChanged_ = true;
    if (reachable_)
        reachable.settingsChanged.store(true);
    return tcsetattr(fd_, TCSANOW, &wanted) == 0;
}

bool giveBackHeldLineAtOnce() noexcept
{
    int expected = ReachableLine::held;
    if (!reachable.state.compare_exchange_strong(expected, ReachableLine::givingBack))
        return false;
    if (reachable.settingsChanged.load() && reachable.hasOriginal)
        tcsetattr(reachable.fd, TCSANOW, &reachable.original);
    if (reachable.madeExclusive.load())
        ioctl(reachable.fd, TIOCNXCL);
    reachable.state.store(ReachableLine::givenBack);
    return true;
}

} // namespace betabrite
