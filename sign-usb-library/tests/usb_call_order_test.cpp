// The orders in which the program really calls the library, and the odd arguments it may pass.
#include "sign_frames.h"
#include "stderr_capture.h"
#include "usb_test_fixture.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST_F(UsbTest, AfterAFailedOpenTheProgramsCallsAreHarmless)
{
    StderrCapture output;
    EXPECT_EQ(library.open(), 0.0f);
    EXPECT_EQ(library.close(), 0.0f);
    EXPECT_EQ(library.write(frames::memory_configuration()), 0.0f);
    EXPECT_EQ(library.write(frames::text("NOBODY")), 0.0f);
    EXPECT_EQ(library.close(), 0.0f);
    std::string text = output.text();
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "only the open may explain itself: " << text;
}

TEST_F(UsbTest, AGoodRunSendsBothFramesAndLeavesTheSignFree)
{
    mock::Sign& sign = bus.attach();
    Bytes first = frames::memory_configuration();
    Bytes second = frames::text("GOOD RUN", 'b');

    StderrCapture output;
    EXPECT_EQ(library.open(), 1.0f);
    EXPECT_TRUE(sign.interface_claimed());
    EXPECT_EQ(library.write(first), 24.0f);
    EXPECT_EQ(library.write(second), static_cast<float>(second.size()));
    EXPECT_EQ(library.close(), 1.0f);
    EXPECT_FALSE(sign.interface_claimed());
    EXPECT_EQ(output.text(), "");

    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(sign.bytes_to(0x02), expected);
}

TEST_F(UsbTest, OpeningTwiceKeepsOneLink)
{
    mock::Sign& sign = bus.attach();
    Bytes frame = frames::text("ONCE");
    EXPECT_EQ(library.open(), 1.0f);
    EXPECT_EQ(library.open(), 1.0f);
    EXPECT_EQ(library.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library.close(), 1.0f);
    EXPECT_EQ(library.close(), 0.0f);
    EXPECT_EQ(sign.bytes_to(0x02), frame);
    EXPECT_FALSE(sign.interface_claimed());
}

TEST_F(UsbTest, ASecondSessionAfterCloseWorks)
{
    mock::Sign& sign = bus.attach();
    Bytes first = frames::text("ONE");
    Bytes second = frames::text("TWO");
    for (const Bytes& frame : {first, second}) {
        ASSERT_EQ(library.open(), 1.0f);
        EXPECT_EQ(library.write(frame), static_cast<float>(frame.size()));
        EXPECT_EQ(library.close(), 1.0f);
    }
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(sign.bytes_to(0x02), expected);
}

struct OddWrite {
    const char* name;
    bool null_bytes;
    std::int32_t length;
    friend void PrintTo(const OddWrite& c, std::ostream* out) { *out << c.name; }
};

class OddWrites : public UsbTest, public testing::WithParamInterface<OddWrite> {};

TEST_P(OddWrites, DoNothingOnAnOpenLink)
{
    mock::Sign& sign = bus.attach();
    const char bytes[] = "ABC";
    ASSERT_EQ(library.open(), 1.0f);
    EXPECT_EQ(library.write(GetParam().null_bytes ? nullptr : bytes, GetParam().length), 0.0f);
    EXPECT_TRUE(sign.packets().empty()) << "not even a zero-length packet";
}

INSTANTIATE_TEST_SUITE_P(Cases, OddWrites,
    testing::Values(OddWrite{"NullPointer", true, 3}, OddWrite{"ZeroLength", false, 0},
        OddWrite{"NegativeLength", false, -5}, OddWrite{"MostNegativeLength", false, INT32_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
