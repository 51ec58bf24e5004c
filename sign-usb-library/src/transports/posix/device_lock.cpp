#include "transports/posix/device_lock.h"

#include "transports/posix/uucp_lock_file.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace betabrite {

std::string lockDevice(int fd, const std::string& path)
{
    if (auto holder = uucpLockHolder(path); !holder.empty())
        return holder;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return "another program holds a lock on it (flock)";
        return std::string("cannot lock it: ") + std::strerror(errno);
    }
    // Further opens by others fail with EBUSY (root is not stopped by this; the flock tells it).
    if (ioctl(fd, TIOCEXCL) != 0)
        return std::string("cannot make it exclusive: ") + std::strerror(errno);
    return "";
}

} // namespace betabrite
