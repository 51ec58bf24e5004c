// Pauses between writes: a real sign drops what follows the previous transmission too
// closely, and is deaf for a while after a memory configuration. The library waits
// inside the write, so the caller's frames arrive unchanged, only later.
#include "sign_frames.h"
#include "stderr_capture.h"
#include "usb_test_fixture.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// A text command and a memory configuration in one transmission.
Bytes textThenConfiguration()
{
    Bytes frame = frames::text("X");
    frame.pop_back(); // its EOT
    Bytes configuration = frames::memoryConfiguration();
    frame.insert(frame.end(), configuration.begin() + 9, configuration.end()); // from its STX on
    return frame;
}

struct Pause {
    std::string name;
    const char* gapMs;    // nullptr: the default
    const char* settleMs; // nullptr: the default
    Bytes first;
    Bytes second;
    long atLeastMs;
    long belowMs; // a bound far above any real delay, only to show that no long pause was taken
    friend void PrintTo(const Pause& c, std::ostream* out) { *out << c.name; }
};

class Pacing : public UsbTest, public testing::WithParamInterface<Pause> {};

TEST_P(Pacing, TheSecondWriteWaitsForItsTurn)
{
    for (auto [name, value] : {std::pair{"BETABRITE_SIGN_GAP_MS", GetParam().gapMs},
             std::pair{"BETABRITE_SIGN_SETTLE_MS", GetParam().settleMs}}) {
        setenv(name, value ? value : "", 1); // empty: the default (see clearSignSettings)
    }
    mock::Sign& sign = bus_.attach();
    const Bytes& first = GetParam().first;
    const Bytes& second = GetParam().second;

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    // Measured from before the first write, so the pause (counted from its end) is a lower bound.
    auto start = Clock::now();
    EXPECT_EQ(library_.write(first), static_cast<float>(first.size()));
    EXPECT_EQ(library_.write(second), static_cast<float>(second.size()));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(library_.close(), 1.0f);

    EXPECT_GE(elapsed, GetParam().atLeastMs);
    EXPECT_LT(elapsed, GetParam().belowMs);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(sign.bytesTo(0x02), both);
    EXPECT_EQ(output.text(), "");
}

const long noLongPause = 10000;

INSTANTIATE_TEST_SUITE_P(Cases, Pacing,
    testing::Values(Pause{"DefaultsAfterConfiguration", nullptr, nullptr, frames::memoryConfiguration(),
                        frames::text("A"), 1000, 60000},
        Pause{"DefaultsBetweenTexts", nullptr, nullptr, frames::text("A"), frames::text("B"), 250, 60000},
        Pause{"ConfigurationAfterAnotherCommand", "0", "400", textThenConfiguration(), frames::text("A"), 400, 60000},
        Pause{"GapLongerThanSettle", "700", "300", frames::memoryConfiguration(), frames::text("A"), 700, 60000},
        // A settle pause of 20 s would show: these frames hold no configuration.
        Pause{"TextIsNoConfiguration", "0", "20000", frames::text("A"), frames::text("B"), 0, noLongPause},
        Pause{
            "ConfigurationWordsInTheText", "0", "20000", frames::text("E$AAU07D0"), frames::text("B"), 0, noLongPause},
        Pause{"PausesOff", "0", "0", frames::memoryConfiguration(), frames::text("A"), 0, noLongPause}),
    [](const auto& info) { return info.param.name; });

TEST_F(UsbTest, TheFirstWriteOfALinkNeverWaits)
{
    setenv("BETABRITE_SIGN_GAP_MS", "20000", 1);
    setenv("BETABRITE_SIGN_SETTLE_MS", "20000", 1);
    bus_.attach();
    Bytes frame = frames::memoryConfiguration();
    for (int link = 0; link < 2; ++link) {
        ASSERT_EQ(library_.open(), 1.0f);
        auto start = Clock::now();
        EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(noLongPause)) << "link " << link;
        EXPECT_EQ(library_.close(), 1.0f);
    }
}

} // namespace
