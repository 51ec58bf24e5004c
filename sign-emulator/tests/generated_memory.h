#pragma once

// Sign memories made from seeded random frames, as a sender might send them:
// text files of several pages in every display mode, with speeds, no-hold
// codes, colours and colour effects, flashing, string, picture, time and
// date inserts (some of them missing), pages that show nothing, run
// sequences that name a file more than once, and now and then a priority
// message. The same seed always gives the same memory.

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "display_modes.h"
#include "frame_pieces.h"
#include "memory/sign_memory.h"
#include "wire/frame_decoder.h"

namespace signemu::testing {

// The in-text codes the generated pages use.
namespace code {
inline const std::string colour = "\x1c";
inline const std::string flash = "\x07";
inline const std::string callString = "\x10";
inline const std::string callPicture = "\x14";
inline const std::string time = "\x13";
inline const std::string date = "\x0b";
inline const std::string newPage = "\x0c";
inline const char noHold = '\x09';
} // namespace code

// `piece` `times` over.
inline std::string repeatedText(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

class MemoryGenerator {
public:
    explicit MemoryGenerator(std::uint32_t seed) : random_(seed) {}

    SignMemory make(std::time_t hostNow)
    {
        SignMemory memory = SignMemory::powerOn();
        FrameDecoder decoder(memory, [](const std::string&) {});
        decoder.setHostClock([hostNow] { return hostNow; });
        const auto send = [&](const std::string& command) { decoder.feed(head + stx + command + eot); };
        send("E$AAU0800FFFFBAU0800FFFFCAU0800FFFF1BU0100FFFF2BU1000FFFFPDU0710FFFF");
        send("G1" + pick({"", "IN", code::colour + "1HOT", code::time, code::date + "8"}));
        send("G2" + std::string(below(400), 'W'));
        send("IP0710" + pictureRows());
        if (below(3) == 0)
            send("E " + pick({"0930", "2359", "1200"}));
        for (const char label : std::string("ABC"))
            send(std::string("A") + label + textFile());
        if (below(3) == 0)
            send("E.SU" + pick({"A", "CA", "BAB", "AAAA", "CBAX"}));
        if (below(5) == 0)
            send("A0" + page());
        return memory;
    }

private:
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

    std::string pick(const std::vector<std::string>& choices) { return choices[below(choices.size())]; }

    std::string pictureRows()
    {
        std::string rows;
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 16; ++c)
                rows += static_cast<char>('0' + below(9));
            rows += '\r';
        }
        return rows;
    }

    std::string textFile()
    {
        std::string text;
        const std::size_t pages = 1 + below(3);
        for (std::size_t i = 0; i < pages; ++i)
            text += (i > 0 ? code::newPage : "") + page();
        return text;
    }

    std::string page()
    {
        static const std::vector<std::string> modes = allModes();
        std::string page = "\x1b " + modes[below(modes.size())];
        if (below(3) == 0)
            page += static_cast<char>(0x15 + below(5)); // a speed
        if (below(4) == 0)
            page += code::noHold;
        if (below(6) == 0)
            return page + code::callString + pick({"9", "1"}); // nothing to show, or a string that may be empty
        const std::size_t pieces = below(5) == 0 ? 40 + below(40) : 1 + below(8);
        for (std::size_t i = 0; i < pieces; ++i)
            page += piece();
        return page;
    }

    std::string piece()
    {
        switch (below(12)) {
        case 0:
            return code::colour + "123456789ABC"[below(12)];
        case 1:
            return code::flash + (below(2) == 0 ? '1' : '0');
        case 2:
            return code::callString + "129"[below(3)];
        case 3:
            return code::callPicture + "PQ"[below(2)];
        case 4:
            return below(2) == 0 ? code::time : code::date + static_cast<char>('0' + below(10));
        case 5:
            return "\x7e";
        default:
            return std::string(1 + below(6), static_cast<char>('A' + below(26)));
        }
    }

    std::mt19937 random_;
};

} // namespace signemu::testing
