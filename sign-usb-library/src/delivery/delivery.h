// Getting a frame to the sign: paced, whole, within what the line can carry, and, when asked,
// confirmed by reading it back.
#pragma once

#include "delivery/read_back.h"
#include "delivery/reply_reader.h"
#include "settings/pacing.h"
#include "settings/settings.h"
#include "transports/link.h"

#include <memory>
#include <vector>

namespace betabrite {

class Delivery {
public:
    Delivery(std::unique_ptr<Link> link, const Settings& settings);

    // The frame's length when all of it went out (and, with verify on, the sign holds what it said);
    // 0 otherwise, with one reason line.
    std::size_t write(const unsigned char* bytes, std::size_t length);

private:
    // What came back for one read.
    struct Answer {
        enum class Kind { reply, none, failed, overlong };
        Kind kind = Kind::none;
        std::vector<Reply> replies; // for `reply`: the answers to this read, in the order heard
        // For `reply`: another answer was still coming when the window closed, or more came
        // than a line has signs.
        bool unsure = false;
        std::string otherAnswer; // for `none`: how an answer to another read began, if one came
    };

    bool fitsTheLine(const unsigned char* bytes, std::size_t length) const;
    // With the configuration kept: the frame is a memory configuration the sign holds already.
    bool alreadyHeld(const unsigned char* bytes, std::size_t length);
    bool confirmed(const ReadBack& readBack);
    // Asks (again every second for a configuration, which a resetting sign may not hear) until
    // the sign answers or the timeout passes; tells nothing but what the link tells when it breaks.
    // With `everyAnswer`, listens on to the end of the window of the read that was answered, so
    // every sign on the line that answers it is heard.
    Answer answerTo(const ReadBack& readBack, bool everyAnswer = false);
    // Sends the read; false (told) when the link failed.
    bool ask(const ReadBack& readBack);

    std::unique_ptr<Link> link_;
    Pacing pacing_;
    bool verify_;
    bool keepConfiguration_;
    unsigned timeoutMs_;
    std::optional<LineSettings> sevenBitLine_; // set when a byte above 0x7F cannot travel
};

} // namespace betabrite
