// A sign that is missing, busy, locked, unplugged or stuck: every case ends with a
// defined result and one reason line, never a crash or a hang.
#include "sign_frames.h"
#include "stderr_capture.h"
#include "usb_test_fixture.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

int countLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += (c == '\n');
    return lines;
}

// Lines from us that say what the case is about, with no raw control byte for the terminal.
void expectReasons(const std::string& text, int lines, const std::string& words)
{
    EXPECT_EQ(countLines(text), lines) << text;
    EXPECT_EQ(text.rfind("betabriteusb: ", 0), 0u) << text;
    EXPECT_NE(text.find(words), std::string::npos) << "expected \"" << words << "\" in: " << text;
    for (char c : text)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "raw control byte in: " << text;
}

void expectOneReason(const std::string& text, const std::string& words) { expectReasons(text, 1, words); }

struct OpenFailure {
    std::string name;
    std::function<void(mock::Bus&)> attach;
    std::vector<std::pair<const char*, const char*>> settings;
    std::string reason;
    friend void PrintTo(const OpenFailure& c, std::ostream* out) { *out << c.name; }
};

class OpenFails : public UsbTest, public testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFails, ResultZeroWithOneReasonAndLaterCallsAreQuiet)
{
    GetParam().attach(bus_);
    for (auto [name, value] : GetParam().settings)
        setenv(name, value, 1);

    StderrCapture openOutput;
    EXPECT_EQ(library_.open(), 0.0f);
    expectOneReason(openOutput.text(), GetParam().reason);

    // The program goes on writing both frames and closing; none of that may complain.
    StderrCapture laterOutput;
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    EXPECT_EQ(library_.write(frames::text("X")), 0.0f);
    EXPECT_EQ(library_.close(), 0.0f);
    EXPECT_EQ(laterOutput.text(), "");
}

mock::SignDescription with(const std::function<void(mock::SignDescription&)>& change)
{
    mock::SignDescription description;
    change(description);
    return description;
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFails,
    testing::Values(OpenFailure{"NoDeviceAttached", [](mock::Bus&) {}, {}, "no sign attached"},
        OpenFailure{"OtherProductId", [](mock::Bus& bus) { bus.attach(with([](auto& d) { d.product = 0x1235; })); }, {},
            "no sign attached"},
        OpenFailure{"OtherVendorId", [](mock::Bus& bus) { bus.attach(with([](auto& d) { d.vendor = 0x8766; })); }, {},
            "no sign attached"},
        OpenFailure{"InterfaceBusy", [](mock::Bus& bus) { bus.attach().claimedElsewhere(); }, {}, "busy"},
        OpenFailure{"DriverWillNotLetGo",
            [](mock::Bus& bus) { bus.attach(with([](auto& d) { d.kernelDriver = "usbhid"; })).refuseDetach(); }, {},
            "cannot be detached"},
        OpenFailure{"NoBulkOutEndpoint",
            [](mock::Bus& bus) { bus.attach(with([](auto& d) { d.outEndpoint = 0x83; })); }, {},
            "no bulk OUT endpoint"},
        OpenFailure{"ChosenAddressEmpty", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_DEVICE", "1:12"}},
            "no sign at USB bus 1 address 12"},
        OpenFailure{"ChosenAddressMalformed", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_DEVICE", "1-11"}},
            "BUS:ADDRESS"},
        OpenFailure{"ChosenAddressOutOfRange", [](mock::Bus& bus) { bus.attach(); },
            {{"BETABRITE_SIGN_DEVICE", "1:300"}}, "BUS:ADDRESS"},
        // USB numbers buses from 1, and address 0 is only a device's before it is configured.
        OpenFailure{"ChosenAddressZero", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_DEVICE", "1:0"}},
            "BUS:ADDRESS"},
        OpenFailure{
            "ChosenBusZero", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_DEVICE", "0:11"}}, "BUS:ADDRESS"},
        OpenFailure{"ChosenSerialAbsent", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_SERIAL", "NOSUCH"}},
            "no sign with serial number 'NOSUCH'"},
        OpenFailure{"TimeoutNotANumber", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_TIMEOUT_MS", "soon"}},
            "BETABRITE_SIGN_TIMEOUT_MS"},
        // A write that may not wait at all could never succeed.
        OpenFailure{"TimeoutZero", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_TIMEOUT_MS", "0"}},
            "BETABRITE_SIGN_TIMEOUT_MS must be milliseconds between 1 and 600000, not '0'"},
        OpenFailure{"TimeoutTooLong", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_TIMEOUT_MS", "600001"}},
            "BETABRITE_SIGN_TIMEOUT_MS must be milliseconds between 1 and 600000, not '600001'"},
        OpenFailure{"GapNegative", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_GAP_MS", "-1"}},
            "BETABRITE_SIGN_GAP_MS must be milliseconds between 0 and 60000, not '-1'"},
        OpenFailure{"GapTooLong", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_GAP_MS", "60001"}},
            "BETABRITE_SIGN_GAP_MS must be milliseconds between 0 and 60000"},
        OpenFailure{"SettleNotWhole", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_SETTLE_MS", "1.5"}},
            "BETABRITE_SIGN_SETTLE_MS must be milliseconds between 0 and 60000, not '1.5'"},
        // Control bytes in a setting are shown escaped, never sent raw to the terminal.
        OpenFailure{"DeviceWithEscape", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_DEVICE", "1\x1b[2J:1"}},
            "not '1\\x1B[2J:1'"},
        OpenFailure{"TimeoutWithEscape", [](mock::Bus& bus) { bus.attach(); },
            {{"BETABRITE_SIGN_TIMEOUT_MS", "5\x1b]0;x\x07"}}, "not '5\\x1B]0;x\\x07'"},
        OpenFailure{"SerialWithEscape", [](mock::Bus& bus) { bus.attach(); },
            {{"BETABRITE_SIGN_SERIAL", "A\x1b\x9b\\"}}, "serial number 'A\\x1B\\x9B\\\\'"}),
    [](const auto& info) { return info.param.name; });

// The calls run in a freshly started helper, not in a forked copy of this process: the
// emulated bus's handler thread (and the sanitizer's) may hold a lock at the moment of a
// fork, and a forked child that needs that lock waits for ever.
TEST_F(UsbTest, PermissionDeniedNamesTheNodeAndTheRule)
{
    mock::Sign& sign = bus_.attach();
    ASSERT_EQ(chmod((bus_.rootDir() + sign.node()).c_str(), 0), 0);

    StderrCapture output;
    char program[] = BETABRITE_CALLS_WITHOUT_FILE_OVERRIDE;
    char* argv[] = {program, nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the helper crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "open, write and close must all give 0.0";
    std::string text = output.text();
    expectOneReason(text, "permission denied on /dev/bus/usb/001/011");
    EXPECT_NE(text.find("70-betabrite-sign.rules"), std::string::npos) << text;
    EXPECT_TRUE(sign.packets().empty());
}

TEST_F(UsbTest, BoundKernelDriverIsBorrowedAndGivenBack)
{
    mock::Sign& sign = bus_.attach(with([](auto& d) { d.kernelDriver = "usbhid"; }));
    Bytes frame = frames::text("DRIVER");

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_TRUE(sign.driverDetached());
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);

    EXPECT_EQ(sign.bytesTo(0x02), frame);
    EXPECT_FALSE(sign.interfaceClaimed());
    EXPECT_TRUE(sign.driverReattached()) << "the mock refuses re-attach while still claimed";
    EXPECT_EQ(output.text(), "");
}

struct WriteFailure {
    std::string name;
    std::function<void(mock::Sign&)> fault;
    std::size_t frameLength;
    std::size_t arrived; // bytes of the frame that reached the sign
    std::string reason;
    int lines = 1;
    friend void PrintTo(const WriteFailure& c, std::ostream* out) { *out << c.name; }
};

class WriteFails : public UsbTest, public testing::WithParamInterface<WriteFailure> {};

// Part of a frame is no frame: the result is 0.0 so the caller knows it failed.
TEST_P(WriteFails, ReturnsZeroWithItsReason)
{
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    mock::Sign& sign = bus_.attach();
    Bytes frame = frames::textOfLength(GetParam().frameLength);

    ASSERT_EQ(library_.open(), 1.0f);
    GetParam().fault(sign);
    StderrCapture output;
    EXPECT_EQ(library_.write(frame), 0.0f);
    expectReasons(output.text(), GetParam().lines, GetParam().reason);

    Bytes arrived(frame.begin(), frame.begin() + static_cast<long>(GetParam().arrived));
    EXPECT_EQ(sign.bytesTo(0x02), arrived);
    EXPECT_EQ(library_.close(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFails,
    testing::Values(WriteFailure{"UnpluggedMidFrame", [](mock::Sign& s) { s.unplugAfter(64); }, 100, 64,
                        "unplugged during a write (64 of 100 bytes sent)"},
        WriteFailure{"UnpluggedBeforeFrame", [](mock::Sign& s) { s.unplugAfter(0); }, 40, 0,
            "unplugged during a write (0 of 40 bytes sent)"},
        WriteFailure{"UnpluggedBeforeEndPacket", [](mock::Sign& s) { s.unplugAfter(64); }, 64, 64, "unplugged"},
        WriteFailure{"EndpointStalled", [](mock::Sign& s) { s.stallOut(); }, 40, 0, "stalled"},
        // A sign silent from the start is reset once and tried once more before giving up.
        WriteFailure{"SignNeverAnswers", [](mock::Sign& s) { s.neverComplete(); }, 40, 0,
            "did not take the data within 300 ms (0 of 40 bytes sent)", 3}),
    [](const auto& info) { return info.param.name; });

struct Recovery {
    std::string name;
    std::function<void(mock::Sign&)> fault;
    std::string firstLine;
    std::string secondLine = "the sign at /dev/bus/usb/001/011 was reset; sending the frame once more";
    friend void PrintTo(const Recovery& c, std::ostream* out) { *out << c.name; }
};

class FirstTransferFails : public UsbTest, public testing::WithParamInterface<Recovery> {};

// Peers saw a sign stop answering until replugged: one reset brings it back, and the
// frame goes out once, whole, with a line for each step taken.
TEST_P(FirstTransferFails, OneResetAndOneRetryDeliverTheFrame)
{
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    setenv("BETABRITE_SIGN_GAP_MS", "0", 1);
    mock::Sign& sign = bus_.attach();
    Bytes frame = frames::text("RESET");
    Bytes next = frames::text("AFTER");

    ASSERT_EQ(library_.open(), 1.0f);
    GetParam().fault(sign);
    StderrCapture output;
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.write(next), static_cast<float>(next.size()));
    EXPECT_EQ(library_.close(), 1.0f);

    EXPECT_EQ(sign.resets(), 1);
    std::string text = output.text();
    expectReasons(text, 2, GetParam().firstLine);
    EXPECT_NE(text.find("\nbetabriteusb: " + GetParam().secondLine + "\n"), std::string::npos) << text;
    Bytes both = frame;
    both.insert(both.end(), next.begin(), next.end());
    EXPECT_EQ(sign.bytesTo(0x02), both);
    EXPECT_FALSE(sign.interfaceClaimed());
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstTransferFails,
    testing::Values(Recovery{"Silent", [](mock::Sign& s) { s.silentUntilReset(); },
                        "the sign did not take the first frame within 300 ms (0 of 29 bytes sent); resetting it"},
        Recovery{"BusErrors", [](mock::Sign& s) { s.busErrorsUntilReset(); },
            "writing the first frame failed (LIBUSB_ERROR_IO, 0 of 29 bytes sent); resetting the sign"},
        // The handle dies with the reset: the sign is looked for again on its port and claimed anew.
        Recovery{"ComesBackNew",
            [](mock::Sign& s) {
                s.silentUntilReset();
                s.comesBackNewAfterReset(12);
            },
            "the sign did not take the first frame within 300 ms (0 of 29 bytes sent); resetting it",
            "the sign came back at /dev/bus/usb/001/012 after the reset (it was at /dev/bus/usb/001/011); "
            "sending the frame once more"}),
    [](const auto& info) { return info.param.name; });

TEST_F(UsbTest, OnlyTheFirstTransferOfALinkIsRetried)
{
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    setenv("BETABRITE_SIGN_GAP_MS", "0", 1);
    mock::Sign& sign = bus_.attach();
    Bytes frame = frames::text("FIRST");
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    sign.silentUntilReset();

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::text("SECOND")), 0.0f);
    expectOneReason(output.text(), "did not take the data within 300 ms");
    EXPECT_EQ(sign.resets(), 0);
    EXPECT_EQ(sign.bytesTo(0x02), frame);
}

// A sign that re-enumerates after the reset has a new address and node; it is found again on
// its port, and the frame goes out once, whole, through the new node (the old one is dead).
TEST_F(UsbTest, ASignBackAtANewAddressTakesTheFrameThroughItsNewNode)
{
    // Room for the hotplug events on a loaded machine; the bus errors end the first try at once.
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "5000", 1);
    mock::Sign& sign = bus_.attach();
    ASSERT_EQ(sign.node(), "/dev/bus/usb/001/011");
    Bytes frame = frames::text("NEW NODE");
    ASSERT_EQ(library_.open(), 1.0f);
    sign.busErrorsUntilReset();
    sign.comesBackNewAfterReset(42);

    StderrCapture output;
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);

    EXPECT_EQ(sign.node(), "/dev/bus/usb/001/042");
    EXPECT_EQ(sign.resets(), 1);
    std::string text = output.text();
    expectReasons(text, 2, "writing the first frame failed (LIBUSB_ERROR_IO, 0 of 32 bytes sent); resetting the sign");
    EXPECT_NE(text.find("\nbetabriteusb: the sign came back at /dev/bus/usb/001/042 after the reset (it was at "
                        "/dev/bus/usb/001/011); sending the frame once more\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(sign.bytesTo(0x02), frame);
    for (const mock::Packet& packet : sign.packets())
        EXPECT_EQ(packet.node, "/dev/bus/usb/001/042");
    EXPECT_FALSE(sign.interfaceClaimed());
}

struct Stranger {
    std::string name;
    std::function<void(mock::Sign&)> fault;
    const char* serial; // the sign chosen by serial number, or empty
    friend void PrintTo(const Stranger& c, std::ostream* out) { *out << c.name; }
};

class AnotherSignAfterReset : public UsbTest, public testing::WithParamInterface<Stranger> {};

// After the reset only the same sign on the same port will do: another one, elsewhere on
// the bus or plugged into that port, is left alone and the frame is not sent.
TEST_P(AnotherSignAfterReset, IsNotTakenAndTheFrameIsNotSent)
{
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    setenv("BETABRITE_SIGN_SERIAL", GetParam().serial, 1);
    mock::Sign& sign = bus_.attach();
    mock::SignDescription elsewhere;
    elsewhere.address = 20;
    elsewhere.serial = "SIGN0020";
    mock::Sign& other = bus_.attach(elsewhere);
    ASSERT_EQ(library_.open(), 1.0f);
    sign.busErrorsUntilReset();
    GetParam().fault(sign);

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::text("NOT YOURS")), 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);

    std::string text = output.text();
    expectReasons(text, 2, "resetting the sign");
    EXPECT_NE(text.find("\nbetabriteusb: the sign at /dev/bus/usb/001/011 did not come back within 300 ms after the "
                        "reset; the frame was not sent\n"),
        std::string::npos)
        << text;
    EXPECT_TRUE(sign.packets().empty());
    EXPECT_TRUE(other.packets().empty());
    EXPECT_FALSE(sign.interfaceClaimed());
    EXPECT_FALSE(other.interfaceClaimed());
}

INSTANTIATE_TEST_SUITE_P(Cases, AnotherSignAfterReset,
    testing::Values(Stranger{"OnAnotherPort", [](mock::Sign& s) { s.leavesAfterReset(); }, ""},
        Stranger{"OnTheSamePortWithAnotherSerial", [](mock::Sign& s) { s.comesBackNewAfterReset(12, "SIGN0099"); },
            "SIGN0001"}),
    [](const auto& info) { return info.param.name; });

TEST_F(UsbTest, AfterAnUnplugFurtherWritesAndClosesAreHarmless)
{
    mock::Sign& sign = bus_.attach();
    ASSERT_EQ(library_.open(), 1.0f);
    sign.unplugAfter(10);

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    EXPECT_EQ(library_.write(frames::text("GONE")), 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);
    EXPECT_EQ(library_.close(), 0.0f);
    EXPECT_EQ(countLines(output.text()), 2) << output.text();
    Bytes first = frames::memoryConfiguration();
    EXPECT_EQ(sign.bytesTo(0x02), Bytes(first.begin(), first.begin() + 10));
}

TEST_F(UsbTest, StallIsClearedSoTheNextFrameGetsThrough)
{
    mock::Sign& sign = bus_.attach();
    Bytes frame = frames::text("AGAIN");
    ASSERT_EQ(library_.open(), 1.0f);
    sign.stallOut();

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    EXPECT_EQ(sign.clearedHalts(), 2) << "once when the link was claimed, once after the stall";
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(sign.bytesTo(0x02), frame);
    EXPECT_EQ(countLines(output.text()), 1) << output.text();
}

} // namespace
