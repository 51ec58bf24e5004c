/*
 * Connects to the emulated sign over a Unix stream socket and moves frame bytes through it with
 * bounded waits. connectTo checks that the path fits sun_path and connects while the socket still
 * blocks, with SO_SNDTIMEO limiting the wait to the settings' timeout. It then makes the socket
 * non-blocking and checks the listener's uid before a UnixSocketLink takes the descriptor, owning
 * it until its destructor closes it. write alternates send and poll against one deadline per call,
 * while readSome and discardInput hand the descriptor to the fd_io helpers. Every failure is told
 * through tellReason with the escaped path.
 */
#include "transports/unix_socket_link.h"

#include "common/reason.h"
#include "transports/posix/fd_io.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace betabrite {
namespace {

using Clock = std::chrono::steady_clock;

std::string errnoText(int error) { return std::strerror(error); }

// Only a listener run by ourselves (or root) may see what we would show on the sign.
bool peerIsTrusted(int fd, const std::string& path)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    // SO_PEERCRED gives the credentials the kernel recorded for the other end; if they cannot be
    // read, the link is refused rather than left unchecked.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        tellReason("cannot check who listens on " + path + ": " + errnoText(errno));
        return false;
    }
    // Only the effective uid is compared, with root accepted as well; any other uid is refused
    // even when the socket file itself is reachable.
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
    // ENOENT means no socket file at the path, and ECONNREFUSED means a socket file that nobody
    // listens on.
    if (error == ECONNREFUSED || error == ENOENT) {
        return " (is the sign emulator running?)";
    }
    if (error == EACCES || error == EPERM) {
        // The folder keeps its trailing slash, so '/tmp/sign.sock' gives '/tmp/'. For a bare name,
        // npos + 1 wraps to 0 and the folder is empty, so only the socket itself is checked.
        const std::string folder = path.substr(0, path.find_last_of('/') + 1);
        struct stat info {};
        // The socket's owner is checked first and the folder's only when the socket cannot be
        // stat'ed; the uid compared is the one from whichever stat succeeded.
        if ((stat(path.c_str(), &info) == 0 || (!folder.empty() && stat(folder.c_str(), &info) == 0))
            && info.st_uid != geteuid()) {
            return " (owned by another user, uid " + std::to_string(info.st_uid) + "; start your own sign emulator)";
        }
    }
    // When no case fits, the advice is empty and the reason ends with the system's error text.
    return "";
}

// A Unix socket's connect waits for room in the listener's queue; the send timeout bounds that wait.
int connectWithin(int fd, const sockaddr_un& address, Clock::time_point deadline)
{
    int result;
    do {
        // The time left is worked out again on each EINTR retry, so restarts do not stretch the
        // total wait.
        auto left = millisecondsLeft(deadline);
        if (left == 0) {
            // Set by hand so the caller reports this the same way as a connect that ran out its
            // SO_SNDTIMEO, which also fails with EAGAIN.
            errno = EAGAIN;
            return -1;
        }
        // For example, 2500 ms left becomes 2 s and 500000 µs. A zero timeval would mean no limit,
        // but left is never 0 here.
        timeval limit{static_cast<time_t>(left / 1000), static_cast<suseconds_t>(left % 1000 * 1000)};
        if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) != 0)
            return -1;
        result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

std::unique_ptr<Link> UnixSocketLink::connectTo(const Settings& settings)
{
    const std::string& rawPath = settings.socketPath;
    // path is only for messages; rawPath keeps the exact bytes for the address and for the stat
    // calls in connectAdvice.
    const std::string path = escapeBytes(rawPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Using >= leaves at least one zero byte after the path in the zeroed sun_path. With the usual
    // 108-byte sun_path, 107 bytes is the longest path accepted.
    if (rawPath.size() >= sizeof(address.sun_path)) {
        tellReason("BETABRITE_SIGN_SOCKET path is too long for a Unix socket (" + std::to_string(rawPath.size())
            + " bytes, at most " + std::to_string(sizeof(address.sun_path) - 1) + ")");
        return nullptr;
    }
    std::memcpy(address.sun_path, rawPath.data(), rawPath.size());

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        tellReason("cannot create a socket for the emulated sign: " + errnoText(errno));
        return nullptr;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(settings.timeoutMs);
    // The socket still blocks here, so SO_SNDTIMEO alone bounds the connect.
    if (connectWithin(fd, address, deadline) != 0) {
        if (errno == EAGAIN) {
            tellReason("the emulated sign at " + path + " did not take the connection within "
                + std::to_string(settings.timeoutMs) + " ms (is it stopped or stuck?)");
        } else {
            // errno is saved first because connectAdvice calls stat, which may change it.
            const int error = errno;
            tellReason("cannot connect to the emulated sign at " + path + ": " + errnoText(error)
                + connectAdvice(rawPath, error));
        }
        close(fd);
        return nullptr;
    }
    // From here on every wait is a poll against the write's deadline.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        tellReason("cannot set up the connection to the emulated sign at " + path + ": " + errnoText(errno));
        close(fd);
        return nullptr;
    }
    // This check comes after the switch to non-blocking, and every failure path closes the
    // descriptor itself because no link owns it yet.
    if (!peerIsTrusted(fd, path)) {
        close(fd);
        return nullptr;
    }
    // The constructor is private, hence new rather than make_unique; from here on the link owns
    // fd.
    return std::unique_ptr<UnixSocketLink>(new UnixSocketLink(fd, path, settings.timeoutMs));
}

UnixSocketLink::~UnixSocketLink() { close(fd_); }

std::size_t UnixSocketLink::write(const unsigned char* bytes, std::size_t length)
{
    // One deadline covers the whole frame, however many send calls it takes.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL: a vanished emulator must not kill the program with SIGPIPE.
        ssize_t n = send(fd_, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        // Both progress and a full buffer lead to a poll for room. A zero return or any other
        // error falls through to the report below.
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            if (sent == length)
                break;
            // Checked on every pass: an emulator that takes a little at a time must not stretch the wait.
            const int left = millisecondsLeft(deadline);
            pollfd room{fd_, POLLOUT, 0};
            // Once the deadline has passed, poll is skipped and a ready of 0 reports the timeout.
            int ready = left == 0 ? 0 : poll(&room, 1, left);
            // An interrupted poll goes round again to try send.
            if (ready < 0 && errno != EINTR) {
                tellReason("cannot wait for the emulated sign at " + path_ + ": " + errnoText(errno));
                break;
            }
            if (ready == 0) {
                tellReason("the emulated sign at " + path_ + " did not take the data within "
                    + std::to_string(timeoutMs_) + " ms (" + bytesSent(sent, length) + "; is it stopped or stuck?)");
                break;
            }
            continue;
        }
        tellReason("the emulated sign at " + path_ + " stopped taking data (" + bytesSent(sent, length)
            + "): " + errnoText(errno));
        break;
    }
    // A result below length always comes with a told reason.
    return sent;
}

Link::Heard UnixSocketLink::readSome(std::string& into, Clock::time_point deadline)
{
    const ReadOutcome outcome = readBefore(fd_, into, deadline);
    if (outcome.kind == ReadOutcome::Kind::data)
        return Heard::data;
    if (outcome.kind == ReadOutcome::Kind::nothing)
        return Heard::nothing;
    // Any kind other than data or nothing ends the read; only failed carries an errno to show.
    tellReason("the emulated sign at " + path_ + " went away while we waited for its answer"
        + (outcome.kind == ReadOutcome::Kind::failed ? ": " + errnoText(outcome.error) : std::string()));
    return Heard::failed;
}

void UnixSocketLink::discardInput() { dropWaitingInput(fd_); }

} // namespace betabrite
