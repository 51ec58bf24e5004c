#include "transports/posix/device_lock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace betabrite {
namespace {

// The process a UUCP lock file names, or 0: ten ASCII digits, or a binary int from older programs.
pid_t lockOwner(const std::string& lockPath)
{
    const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    char text[32] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n == static_cast<ssize_t>(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        if (binary > 0 && (text[0] < '0' || text[0] > '9') && text[0] != ' ')
            return binary;
    }
    return n > 0 ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
}

// A UUCP lock left by minicom, picocom, cu and the like, if its process still runs.
std::string uucpHolder(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    std::string device = resolved ? resolved : path;
    std::free(resolved);
    const std::string name = device.substr(device.find_last_of('/') + 1);
    for (const char* folder : {"/var/lock", "/run/lock"}) {
        const std::string lockPath = std::string(folder) + "/LCK.." + name;
        const pid_t owner = lockOwner(lockPath);
        if (owner > 0 && (kill(owner, 0) == 0 || errno == EPERM))
            return "process " + std::to_string(owner) + " holds it (lock file " + lockPath + ")";
    }
    return "";
}

} // namespace

std::string lockDevice(int fd, const std::string& path)
{
    if (auto holder = uucpHolder(path); !holder.empty())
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
