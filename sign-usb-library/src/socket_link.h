// The emulated sign's way in: a Unix stream socket carrying the frames' bytes unchanged.
#pragma once

#include "link.h"

#include <memory>
#include <string>

namespace betabrite {

class SocketLink final : public Link {
public:
    // Connects and checks who listens; tells why and returns null on failure.
    static std::unique_ptr<SocketLink> connectTo(const std::string& path);

    ~SocketLink() override;
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;

    std::size_t write(const unsigned char* bytes, std::size_t length) override;

private:
    SocketLink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};

} // namespace betabrite
