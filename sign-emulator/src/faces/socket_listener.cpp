#include "faces/socket_listener.h"

#include "faces/peer_process.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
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

// A name for the socket while it is being made: in the same folder, so that a
// rename can move it into place, hidden, and no longer than the path allows.
// Empty when not even a short one fits.
std::string temporaryPath(const std::string& path, unsigned attempt)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::size_t room = sizeof(sockaddr_un::sun_path) - 1 - folder.size() - 1;
    if (room < 2)
        return "";
    // Unlikely to meet another's: the process, the moment and the attempt, stirred.
    auto state = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<unsigned long long>(::getpid()) << 32) ^ attempt;
    std::string name = ".";
    while (name.size() < std::min<std::size_t>(room, 13)) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        name += letters[(state >> 33) % 36];
    }
    return folder + "/" + name;
}

// Moves the listening socket to its final name, never over a file someone put
// there meanwhile (a second emulator starting at the same moment).
bool moveIntoPlace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without a no-replace rename: a hard link is as careful.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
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
    if (!bindListening(path, error)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    path_ = path;
    return true;
}

// The socket file appears only once the socket listens: bound under a
// temporary name, listening, then renamed into place. A client that connects
// the moment the file appears is never refused.
bool SocketListener::bindListening(const std::string& path, std::string& error)
{
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        const std::string temporary = temporaryPath(path, attempt);
        if (temporary.empty())
            return bindInPlace(path, error); // no room for another name: the file appears a moment early
        switch (bindAt(temporary, error)) {
        case Bound::taken:
            continue; // a name left by a start that was killed: take another
        case Bound::failed:
            error = "cannot bind " + path + ": " + errnoText();
            return false;
        case Bound::ok:
            break;
        }
        if (::chmod(temporary.c_str(), 0600) != 0 || ::listen(fd_, 8) != 0) {
            error = "cannot listen on " + path + ": " + errnoText();
            ::unlink(temporary.c_str());
            return false;
        }
        if (!moveIntoPlace(temporary, path)) {
            error = errno == EEXIST ? path + " was taken by another while this emulator started; leaving it alone"
                                    : "cannot put the socket at " + path + ": " + errnoText();
            ::unlink(temporary.c_str());
            return false;
        }
        return true;
    }
    error = "cannot bind " + path + ": no free temporary name beside it";
    return false;
}

bool SocketListener::bindInPlace(const std::string& path, std::string& error)
{
    if (bindAt(path, error) != Bound::ok) {
        error = "cannot bind " + path + ": " + errnoText();
        return false;
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd_, 8) != 0) {
        error = "cannot listen on " + path + ": " + errnoText();
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

SocketListener::Bound SocketListener::bindAt(const std::string& path, std::string& error) const
{
    sockaddr_un address{};
    if (!fillAddress(path, address, error))
        return Bound::failed;
    // Owner-only from the moment the file appears, not just after a chmod.
    const mode_t oldMask = ::umask(0177);
    const int bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int reason = errno;
    ::umask(oldMask);
    errno = reason;
    if (bound == 0)
        return Bound::ok;
    return reason == EADDRINUSE ? Bound::taken : Bound::failed;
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
    // Now, while the sender most likely still runs: a user can tell which program wrote to the
    // sign, and the test run's guard whether it was one of the tests.
    lastPeer_ = describePeerProcess(credentials.pid);
    return peer;
}

} // namespace signemu
