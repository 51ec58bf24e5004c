// Getting a frame to the sign: paced, whole, within what the line can carry, and, when asked,
// confirmed by reading it back.
#pragma once

#include "delivery/read_back.h"
#include "settings/pacing.h"
#include "settings/settings.h"
#include "transports/link.h"

#include <memory>

namespace betabrite {

class Delivery {
public:
    Delivery(std::unique_ptr<Link> link, const Settings& settings);

    // The frame's length when all of it went out (and, with verify on, the sign holds what it said);
    // 0 otherwise, with one reason line.
    std::size_t write(const unsigned char* bytes, std::size_t length);

private:
    bool fitsTheLine(const unsigned char* bytes, std::size_t length) const;
    bool confirmed(const ReadBack& readBack);
    // Sends the read; false (told) when the link failed.
    bool ask(const ReadBack& readBack);

    std::unique_ptr<Link> link_;
    Pacing pacing_;
    bool verify_;
    unsigned timeoutMs_;
    std::optional<LineSettings> sevenBitLine_; // set when a byte above 0x7F cannot travel
};

} // namespace betabrite
