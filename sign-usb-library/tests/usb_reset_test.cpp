// One reset per link: only the link's first transfer may reset a sign that does not answer, and
// a reset that fails is said at once, with nothing sent. (The recovery that works is in
// usb_failures_test.cpp.)
#include "sign_frames.h"
#include "stderr_capture.h"
#include "usb_test_fixture.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A sign that takes nothing, before the reset or after it: the first write resets it once and
// tries once more; the next write is a later failure, reported as it is, with no second reset.
TEST_F(UsbTest, ASignThatStaysSilentIsResetOnlyOnce)
{
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    mock::Sign& sign = bus_.attach();
    ASSERT_EQ(library_.open(), 1.0f);
    sign.neverComplete();

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::text("FIRST")), 0.0f);
    EXPECT_EQ(library_.write(frames::text("SECOND")), 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);

    EXPECT_EQ(sign.resets(), 1);
    EXPECT_EQ(output.text(),
        "betabriteusb: the sign did not take the first frame within 300 ms (0 of 29 bytes sent); resetting it\n"
        "betabriteusb: the sign at /dev/bus/usb/001/011 was reset; sending the frame once more\n"
        "betabriteusb: the sign did not take the data within 300 ms (0 of 29 bytes sent)\n"
        "betabriteusb: the sign did not take the data within 300 ms (0 of 30 bytes sent)\n");
    EXPECT_TRUE(sign.bytesTo(0x02).empty());
}

// The reset itself fails (the hub refused it): no device to look for again, no retry.
TEST_F(UsbTest, AResetThatFailsSaysSoAndSendsNothing)
{
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    mock::Sign& sign = bus_.attach();
    ASSERT_EQ(library_.open(), 1.0f);
    sign.busErrorsUntilReset();
    sign.resetFails();

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::text("FIRST")), 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);

    EXPECT_EQ(sign.resets(), 1);
    EXPECT_EQ(output.text(),
        "betabriteusb: writing the first frame failed (LIBUSB_ERROR_IO, 0 of 29 bytes sent); resetting the sign\n"
        "betabriteusb: resetting the sign at /dev/bus/usb/001/011 failed (LIBUSB_ERROR_OTHER); the frame was not "
        "sent\n");
    EXPECT_TRUE(sign.packets().empty());
    EXPECT_FALSE(sign.interfaceClaimed());
}

} // namespace
