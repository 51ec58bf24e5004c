// The emulated sign's way in: a Unix stream socket carrying the frames' bytes unchanged.
#pragma once

#include "settings/settings.h"
#include "transports/link.h"

#include <memory>
#include <string>

namespace betabrite {

class UnixSocketLink final : public Link {
public:
    // Connects within the settings' timeout and checks who listens; tells why and returns null on failure.
    static std::unique_ptr<Link> connectTo(const Settings& settings);

    ~UnixSocketLink() override;

    // Gives up when the other side takes nothing for the settings' timeout (a stopped or stuck emulator).
    std::size_t write(const unsigned char* bytes, std::size_t length) override;

    // The emulated sign answers reads as a sign on a serial line does.
    bool answersReads() const override { return true; }
    Heard readSome(std::string& into, Clock::time_point deadline) override;
    void discardInput() override;

private:
    UnixSocketLink(int fd, std::string path, unsigned timeoutMs)
        : fd_(fd), path_(std::move(path)), timeoutMs_(timeoutMs)
    {
    }

    int fd_;
    std::string path_; // as shown in reason lines
    unsigned timeoutMs_;
};

} // namespace betabrite
