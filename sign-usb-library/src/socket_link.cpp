/*
 * Opens the emulated sign's Unix stream socket and writes frames to it. connectTo checks the path
 * length, connects, and checks who listens before a SocketLink takes the descriptor, which its
 * destructor closes. Each failure is told through tellReason, with advice chosen from errno.
 */
#include "socket_link.h"

#include "reason.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace betabrite {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

// Only a listener run by ourselves (or root) may see what we would show on the sign.
bool peerIsTrusted(int fd, const std::string& path)
{
    // SO_PEERCRED gives the credentials of the process that created the listening socket, so the
    // uid tested is the emulator's, not the socket file's owner.
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        tellReason("cannot check who listens on " + path + ": " + errnoText(errno));
        return false;
    }
    if (peer.uid != geteuid() && peer.uid != 0) {
        tellReason("refusing the emulated sign at " + path + ": it runs as uid " + std::to_string(peer.uid)
            + ", not as us (uid " + std::to_string(geteuid()) + ") or root");
        return false;
    }
    return true;
}

// What to do about a failed connect: only "nothing listens" means the
// emulator is not running; a socket (or its folder) of another user is a
// different problem.
std::string connectAdvice(const std::string& path, int error)
{
    if (error == ECONNREFUSED || error == ENOENT) {
        return " (is the sign emulator running?)";
    }
    if (error == EACCES || error == EPERM) {
        // Keeps the trailing slash: "/tmp/sign.sock" gives "/tmp/". With no '/', npos + 1 wraps to
        // 0 and the folder is empty, so only the socket itself can be checked.
        const std::string folder = path.substr(0, path.find_last_of('/') + 1);
        struct stat info {};
        // The socket's owner decides when stat on it succeeds; only when it fails is the folder's
        // owner used.
        if ((stat(path.c_str(), &info) == 0 || (!folder.empty() && stat(folder.c_str(), &info) == 0))
            && info.st_uid != geteuid()) {
            return " (owned by another user, uid " + std::to_string(info.st_uid) + "; start your own sign emulator)";
        }
    }
    return "";
}

} // namespace

std::unique_ptr<SocketLink> SocketLink::connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path also needs the terminating NUL, which the zeroed address supplies, so the path may
    // take at most sizeof(sun_path) - 1 bytes.
    if (path.size() >= sizeof(address.sun_path)) {
        tellReason("BETABRITE_SIGN_SOCKET path is too long for a Unix socket (" + std::to_string(path.size())
            + " bytes, at most " + std::to_string(sizeof(address.sun_path) - 1) + ")");
        return nullptr;
    }
    std::memcpy(address.sun_path, path.data(), path.size());

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        tellReason("cannot create a socket for the emulated sign: " + errnoText(errno));
        return nullptr;
    }
    int result;
    do {
        result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved at once: tellReason and connectAdvice may make calls that change errno.
        const int error = errno;
        tellReason(
            "cannot connect to the emulated sign at " + path + ": " + errnoText(error) + connectAdvice(path, error));
        // The descriptor is closed on every failure path; only on success does SocketLink take it
        // over.
        close(fd);
        return nullptr;
    }
    if (!peerIsTrusted(fd, path)) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<SocketLink>(new SocketLink(fd, path));
}

SocketLink::~SocketLink() { close(fd_); }

std::size_t SocketLink::write(const unsigned char* bytes, std::size_t length)
{
    // A peer that stops midway gives a count below `length`, not 0; the caller compares the two.
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL: a vanished emulator must not kill the program with SIGPIPE.
        ssize_t n = send(fd_, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            tellReason("the emulated sign at " + path_ + " stopped taking data (" + std::to_string(sent) + " of "
                + std::to_string(length) + " bytes sent): " + errnoText(errno));
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

} // namespace betabrite
