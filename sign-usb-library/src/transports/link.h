// One open way to the sign, whatever carries the bytes: each transport here is one kind.
#pragma once

#include <cstddef>

namespace betabrite {

class Link {
public:
    Link() = default;
    virtual ~Link() = default;
    // A link owns what it opened and gives it back once.
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends the bytes as one frame; returns how many the other side took, 0 when the transfer failed.
    virtual std::size_t write(const unsigned char* bytes, std::size_t length) = 0;
};

} // namespace betabrite
