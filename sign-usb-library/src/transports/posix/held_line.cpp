#include "transports/posix/held_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace betabrite {

HeldLine::HeldLine(int fd) : fd_(fd)
{
    termios current{};
    if (tcgetattr(fd_, &current) == 0)
        original_ = current;
}

HeldLine::HeldLine(HeldLine&& other) noexcept
    : fd_(other.fd_), original_(other.original_), settingsChanged_(other.settingsChanged_),
      madeExclusive_(other.madeExclusive_)
{
    other.fd_ = -1;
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
    close(fd_);
}

bool HeldLine::makeExclusive()
{
    // Another program's exclusive mode (only root gets past it) is not ours to end on close.
    int already = 0;
    if (ioctl(fd_, TIOCGEXCL, &already) == 0 && already != 0)
        return true;
    if (ioctl(fd_, TIOCEXCL) != 0)
        return false;
    madeExclusive_ = true;
    return true;
}

bool HeldLine::setTerminal(const termios& wanted)
{
    settingsChanged_ = true;
    return tcsetattr(fd_, TCSANOW, &wanted) == 0;
}

} // namespace betabrite
