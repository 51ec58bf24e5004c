// One open way to the sign: real USB or the emulator's socket.
#pragma once

#include <cstddef>

namespace betabrite {

class Link {
public:
    virtual ~Link() = default;

    // Sends the bytes as one frame; returns how many the other side took, 0 when the transfer failed.
    virtual std::size_t write(const unsigned char* bytes, std::size_t length) = 0;
};

} // namespace betabrite
