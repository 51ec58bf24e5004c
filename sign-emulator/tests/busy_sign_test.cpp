// A sign deaf after a memory configuration: what arrives too soon is lost and said so.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "memory/page_text.h"
#include "wire/busy_sign.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;

// Gives file A a size field of hex 07D0, that is 2000 bytes, as the log check below expects; the s
// suffix keeps the NULs.
const std::string configuration = "\0\0\0\0\0\x01Z00\x02"
                                  "E$AAU07D0FFFF\x04"s;
// Writes HELLO to file A; its whole byte count is what a busy sign is expected to report lost.
const std::string text = "\0\0\0\0\0\x01Z00\x02"
                         "AA\x1B a"
                         "HELLO\x04"s;

class BusySignTest : public testing::Test {
protected:
    std::vector<std::string> lines_;
    SignMemory memory_ = SignMemory::powerOn();

    bool logged(const std::string& start) const
    {
        for (const auto& line : lines_) {
            if (line.rfind(start, 0) == 0)
                return true;
        }
        return false;
    }
    std::string shownText() const
    {
        // Empty when file A is missing or has no pages, otherwise the text of its first page.
        const auto file = memory_.files.find('A');
        return file == memory_.files.end() || file->second.pages.empty() ? "" : pageText(file->second.pages.front());
    }
};

struct Arrival {
    const char* name;
    long busyMs;
    long textAfterMs; // -1: in the same read as the configuration
    bool textShown;
};

// ctest names each case by this, not by its bytes.
void PrintTo(const Arrival& value, std::ostream* out) { *out << value.name; }

class Arrivals : public BusySignTest, public testing::WithParamInterface<Arrival> {};

TEST_P(Arrivals, TextIsKeptOnlyOnceTheSignIsReady)
{
    BusySign sign(milliseconds(GetParam().busyMs), [this](const std::string& line) { lines_.push_back(line); });
    FrameDecoder decoder(memory_, sign.watching());
    // An hour past the clock's epoch, so a BusySign's default busy-until time, the epoch, is
    // already over before any configuration.
    const auto start = BusySign::Clock::time_point{} + std::chrono::hours(1);
    if (GetParam().textAfterMs < 0) {
        // In one read the configuration's EOT starts the busy time, so every later byte, the whole
        // text frame, arrives at the same `now` and is lost.
        sign.feed(decoder, configuration + text, start);
    } else {
        sign.feed(decoder, configuration, start);
        // Busy until start + 500 ms: at 499 ms the bytes are still too soon, at 500 ms `now <
        // busyUntil_` is false and they are kept.
        sign.feed(decoder, text, start + milliseconds(GetParam().textAfterMs));
    }
    EXPECT_TRUE(logged("memory configured: file A text 2000 bytes"));
    EXPECT_EQ(shownText(), GetParam().textShown ? "HELLO" : "");
    const std::string lost = "busy after a memory configuration: " + std::to_string(text.size()) + " byte(s) lost";
    EXPECT_EQ(logged(lost), !GetParam().textShown);
}

INSTANTIATE_TEST_SUITE_P(Cases, Arrivals,
    testing::Values(Arrival{"OffKeepsEverything", 0, -1, true}, Arrival{"SameReadIsLost", 500, -1, false},
        Arrival{"TooSoonIsLost", 500, 499, false}, Arrival{"AfterTheBusyTimeIsKept", 500, 500, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusySignTest, TextBeforeAnyConfigurationIsNeverLost)
{
    // A minute's busy time matters only after a configuration; none is sent, so nothing is held
    // back.
    BusySign sign(milliseconds(60000), [this](const std::string& line) { lines_.push_back(line); });
    FrameDecoder decoder(memory_, sign.watching());
    sign.feed(decoder, text, BusySign::Clock::now());
    EXPECT_EQ(shownText(), "HELLO");
    EXPECT_FALSE(logged("busy"));
}

} // namespace
} // namespace signemu
