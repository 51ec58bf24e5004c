/*
 * Keeps a serial device for this process. A UUCP lock file's holder is reported first, then a
 * non-blocking exclusive flock is taken; the empty string means locked.
 */
#include "transports/posix/device_lock.h"

#include "transports/posix/uucp_lock_file.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>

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
    return "";
}

} // namespace betabrite
