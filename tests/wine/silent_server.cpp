/*
 * Listens on an ephemeral loopback TCP port, reads every byte clients send and never replies. One
 * background thread accepts clients and reads each one to its end before accepting the next.
 * Chunks are appended to received_ under the mutex, which received() copies. The destructor's
 * write to the stop pipe wakes the thread's polls.
 */
#include "silent_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace wine_test {

SilentServer::SilentServer()
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 from the zeroed address makes bind pick a free port, which getsockname then reads
    // back.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0
        || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("silent server: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

SilentServer::~SilentServer()
{
    (void)!write(stopPipe_[1], "x", 1);
    thread_.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

std::string SilentServer::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void SilentServer::serve()
{
    for (;;) {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0 || (waiting[1].revents & POLLIN) != 0) {
            return;
        }
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped, and the loop waits again.
        if (client >= 0) {
            take(client);
            close(client);
        }
    }
}

// One connection at a time, as a serial server with one port serves them.
void SilentServer::take(int client)
{
    for (;;) {
        pollfd waiting[2] = {{client, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // This waits with no timeout, on the client or on the stop pipe.
        if (poll(waiting, 2, -1) < 0 || (waiting[1].revents & POLLIN) != 0) {
            return;
        }
        char buffer[4096];
        const ssize_t n = read(client, buffer, sizeof buffer);
        // When the client closes, read returns 0 and the connection ends. A read error ends it the
        // same way.
        if (n <= 0) {
            return;
        }
        // The lock is held per chunk, so received() can see a partial message.
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace wine_test
