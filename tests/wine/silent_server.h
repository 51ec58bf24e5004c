#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace wine_test {

// A serial device server on 127.0.0.1 whose sign never answers: it takes
// every byte a client sends and sends nothing back.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    // The clients' bytes so far, in order.
    std::string received() const;

private:
    void serve();
    void take(int client);

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

} // namespace wine_test
