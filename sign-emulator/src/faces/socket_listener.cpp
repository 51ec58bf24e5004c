#include "faces/socket_listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace signemu {
namespace {

std::string errnoText() { return std::strerror(errno); }

bool fillAddress(const std::string& path, sockaddr_un& address, std::string& error)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "socket path must be 1 to " + std::to_string(sizeof address.sun_path - 1) + " bytes long";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool privateFolder(const std::string& folder, std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + folder + ": " + errnoText();
        return false;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        error = "cannot inspect " + folder + ": " + errnoText();
        return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        error = folder + " is not a plain folder (a symlink or a file?); refusing to use it";
        return false;
    }
    if (info.st_uid != ::getuid()) {
        error = folder + " belongs to another user; refusing to use it";
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        error = "cannot make " + folder + " private: " + errnoText();
        return false;
    }
    return true;
}

enum class Probe { nobody, listening, unsure };

// Is anyone listening at the address? Only a refusal means nobody is: a full
// listen queue, an interruption or any other answer counts as someone there,
// since taking a live emulator's socket away would leave it unreachable.
// Non-blocking, so a stopped emulator with a full queue cannot hang us.
Probe probe(const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Probe::unsure;
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int reason = errno;
    ::close(fd);
    errno = reason;
    if (connected == 0 || reason == EAGAIN || reason == EINPROGRESS)
        return Probe::listening;
    if (reason == ECONNREFUSED)
        return Probe::nobody;
    return Probe::unsure;
}

} // namespace

std::optional<std::string> defaultSocketPath(std::string& error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0')
        return std::string(runtime) + "/sign-emulator.sock";
    const std::string folder = "/tmp/sign-emulator-" + std::to_string(::getuid());
    if (!privateFolder(folder, error))
        return std::nullopt;
    return folder + "/sign-emulator.sock";
}

SocketListener::~SocketListener()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

bool SocketListener::listenOn(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    if (!fillAddress(path, address, error))
        return false;

    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) {
            error = path + " exists and is not a socket of ours; refusing to replace it";
            return false;
        }
        switch (probe(address)) {
        case Probe::nobody:
            break;
        case Probe::listening:
            error = "another emulator is already listening on " + path;
            return false;
        case Probe::unsure:
            error = "cannot tell whether another emulator is listening on " + path + " (" + errnoText()
                + "); leaving it alone";
            return false;
        }
        ::unlink(path.c_str()); // stale, left by an emulator that did not exit cleanly
    }

    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        error = "cannot create a socket: " + errnoText();
        return false;
    }
    // Owner-only from the moment the file appears, not just after a chmod.
    const mode_t oldMask = ::umask(0177);
    const int bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(oldMask);
    if (bound != 0) {
        error = "cannot bind " + path + ": " + errnoText();
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    path_ = path;
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd_, 8) != 0) {
        error = "cannot listen on " + path + ": " + errnoText();
        ::close(fd_);
        ::unlink(path.c_str());
        fd_ = -1;
        return false;
    }
    return true;
}

int SocketListener::acceptPeer(std::string& error)
{
    // Non-blocking, so serving one connection never waits on it.
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) {
        error = errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR
            ? std::string()
            : "accept failed: " + errnoText();
        return -1;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        error = "cannot learn who connected (" + errnoText() + "); connection dropped";
        ::close(peer);
        return -1;
    }
    if (credentials.uid != ::getuid() && credentials.uid != 0) {
        error = "connection from uid " + std::to_string(credentials.uid) + " (pid " + std::to_string(credentials.pid)
            + ") dropped: only our own user or root may write to this sign";
        ::close(peer);
        return -1;
    }
    return peer;
}

} // namespace signemu
