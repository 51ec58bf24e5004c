#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace wine_test {

// A serial device server on 127.0.0.1 as the Windows library meets one: each
// connection is carried on to the emulated sign's Unix socket, both ways
// (relay), or its bytes are taken and never answered (a server whose sign is
// silent). Everything the client sent is kept, in order.
class LoopbackServer {
public:
    enum class Kind { relay, silent };
    LoopbackServer(Kind kind, std::filesystem::path signSocket);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // The client's bytes so far, over all its connections.
    std::string received() const;

private:
    void serve();
    void carry(int client);

    Kind kind_;
    std::filesystem::path signSocket_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

} // namespace wine_test
