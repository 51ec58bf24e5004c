// The orders in which the program really calls the library, and the odd arguments it may pass.
#include "sign_frames.h"
#include "stderr_capture.h"
#include "usb_test_fixture.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// With no sign attached, the program still writes both frames and closes twice; every call must
// return 0.0 without adding output.
TEST_F(UsbTest, AfterAFailedOpenTheProgramsCallsAreHarmless)
{
    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_EQ(library_.close(), 0.0f);
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    EXPECT_EQ(library_.write(frames::text("NOBODY")), 0.0f);
    EXPECT_EQ(library_.close(), 0.0f);
    std::string text = output.text();
    // Holds when the only newline is the last character, so all output is the single line from the
    // failed open.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "only the open may explain itself: " << text;
}

TEST_F(UsbTest, AGoodRunSendsBothFramesAndLeavesTheSignFree)
{
    mock::Sign& sign = bus_.attach();
    Bytes first = frames::memoryConfiguration();
    Bytes second = frames::text("GOOD RUN", 'b');

    StderrCapture output;
    EXPECT_EQ(library_.open(), 1.0f);
    EXPECT_TRUE(sign.interfaceClaimed());
    // Write results are byte counts as floats: 24 is the whole memory configuration frame.
    EXPECT_EQ(library_.write(first), 24.0f);
    EXPECT_EQ(library_.write(second), static_cast<float>(second.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    EXPECT_FALSE(sign.interfaceClaimed());
    EXPECT_EQ(output.text(), "");

    // The sign must see both frames on endpoint 0x02, back to back and in the order written.
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(sign.bytesTo(0x02), expected);
}

TEST_F(UsbTest, OpeningTwiceKeepsOneLink)
{
    mock::Sign& sign = bus_.attach();
    Bytes frame = frames::text("ONCE");
    EXPECT_EQ(library_.open(), 1.0f);
    // A second open on an open link still reports 1.0 but must not claim again: one close releases
    // the interface.
    EXPECT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    // Nothing is open after the first close, so the second one returns 0.0.
    EXPECT_EQ(library_.close(), 0.0f);
    EXPECT_EQ(sign.bytesTo(0x02), frame);
    EXPECT_FALSE(sign.interfaceClaimed());
}

TEST_F(UsbTest, ASecondSessionAfterCloseWorks)
{
    mock::Sign& sign = bus_.attach();
    Bytes first = frames::text("ONE");
    Bytes second = frames::text("TWO");
    // Each pass opens, writes and closes, so the second open must claim the sign again after the
    // first release.
    for (const Bytes& frame : {first, second}) {
        ASSERT_EQ(library_.open(), 1.0f);
        EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
        EXPECT_EQ(library_.close(), 1.0f);
    }
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(sign.bytesTo(0x02), expected);
}

struct OddWrite {
    const char* name;
    bool nullBytes;
    // Signed, so negative lengths down to INT32_MIN reach the library unchanged.
    std::int32_t length;
    friend void PrintTo(const OddWrite& c, std::ostream* out) { *out << c.name; }
};

class OddWrites : public UsbTest, public testing::WithParamInterface<OddWrite> {};

TEST_P(OddWrites, DoNothingOnAnOpenLink)
{
    mock::Sign& sign = bus_.attach();
    const char bytes[] = "ABC";
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(GetParam().nullBytes ? nullptr : bytes, GetParam().length), 0.0f);
    // A rejected write sends nothing at all, so the sign's packet list stays empty.
    EXPECT_TRUE(sign.packets().empty()) << "not even a zero-length packet";
}

INSTANTIATE_TEST_SUITE_P(Cases, OddWrites,
    testing::Values(OddWrite{"NullPointer", true, 3}, OddWrite{"ZeroLength", false, 0},
        OddWrite{"NegativeLength", false, -5}, OddWrite{"MostNegativeLength", false, INT32_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
