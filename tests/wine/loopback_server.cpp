/*
 * Listens on an ephemeral loopback TCP port and serves clients one at a time on a background
 * thread. In relay mode each client is joined to a Unix socket, with bytes copied both ways. Every
 * byte read from a client is appended to received_ under the mutex. Writing to the stop pipe wakes
 * every poll in the thread and ends it.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace wine_test {

LoopbackServer::LoopbackServer(Kind kind, std::filesystem::path signSocket)
    : kind_(kind), signSocket_(std::move(signSocket))
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address leaves port 0, so bind lets the kernel pick a free port, and getsockname
    // reads back the port it chose.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0
        || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("loopback server: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, after every descriptor it polls has been opened.
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer()
{
    (void)!write(stopPipe_[1], "x", 1);
    // The join comes before the closes, so the thread never polls a closed descriptor.
    thread_.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

std::string LoopbackServer::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void LoopbackServer::serve()
{
    for (;;) {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0 || (waiting[1].revents & POLLIN) != 0)
            return;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept just goes back to waiting.
        if (client < 0)
            continue;
        // This blocks until the connection ends, so the next accept waits until then.
        carry(client);
        close(client);
    }
}

// One connection at a time, as a serial server with one port serves them.
void LoopbackServer::carry(int client)
{
    int sign = -1;
    if (kind_ == Kind::relay) {
        sign = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed struct keeps the last byte NUL, and a longer path is cut to fit.
        std::strncpy(address.sun_path, signSocket_.c_str(), sizeof address.sun_path - 1);
        if (connect(sign, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(sign);
            return;
        }
    }
    for (;;) {
        pollfd waiting[3] = {{client, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}, {sign, POLLIN, 0}};
        // In silent mode sign stays -1, so only the first two entries are polled.
        if (poll(waiting, sign >= 0 ? 3 : 2, -1) < 0 || (waiting[1].revents & POLLIN) != 0)
            break;
        char buffer[4096];
        // POLLHUP and POLLERR also lead to a read, which then returns 0 or -1 and ends the
        // connection.
        if ((waiting[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            {
                std::lock_guard lock(mutex_);
                // The bytes are recorded before forwarding, so received() includes them even if
                // the send fails.
                received_.append(buffer, static_cast<std::size_t>(n));
            }
            // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE. A short send
            // also ends the connection.
            if (sign >= 0 && send(sign, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                break;
        }
        if (sign >= 0 && (waiting[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = read(sign, buffer, sizeof buffer);
            // Replies from the sign go only to the client and are never added to received_.
            if (n <= 0 || send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                break;
        }
    }
    if (sign >= 0)
        close(sign);
}

} // namespace wine_test
