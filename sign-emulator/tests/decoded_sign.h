// A sign fed through its decoder in the test's own process: its memory, its
// log and the answers it gives, at a fixed host time.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "frame_pieces.h"
#include "wire/frame_decoder.h"

namespace signemu::testing {

// 2023-11-14 22:13:20 UTC, a Tuesday.
inline constexpr std::time_t fixedHostNow = 1700000000;

inline const std::string esc = "\x1b";

// One whole transmission: header, one command, EOT.
inline std::string frame(const std::string& command) { return head + stx + command + eot; }

// The occurrences of `needle` in `haystack`.
inline std::size_t countOf(const std::string& haystack, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

struct DecodedSign {
    SignMemory memory = SignMemory::powerOn();
    std::string log;
    std::vector<std::string> replies;
    FrameDecoder decoder;

    explicit DecodedSign(unsigned ownAddress = 0)
        : decoder(
            memory, [this](const std::string& line) { log += line + "\n"; }, ownAddress)
    {
        decoder.setHostClock([] { return fixedHostNow; });
        decoder.setReply([this](std::string_view reply) { replies.emplace_back(reply); });
    }
    DecodedSign(const DecodedSign&) = delete;
    DecodedSign& operator=(const DecodedSign&) = delete;

    void send(const std::string& bytes) { decoder.feed(bytes); }
    bool logHas(const std::string& text) const { return log.find(text) != std::string::npos; }
};

} // namespace signemu::testing
