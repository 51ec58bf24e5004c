// A sign that is missing, busy, locked, unplugged or stuck: every case ends with a
// defined result and one reason line, never a crash or a hang.
#include "sign_frames.h"
#include "stderr_capture.h"
#include "usb_test_fixture.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Exactly one line, from us, that says what the case is about.
void expectOneReason(const std::string& text, const std::string& words)
{
    EXPECT_EQ(countLines(text), 1) << text;
    EXPECT_EQ(text.rfind("betabriteusb: ", 0), 0u) << text;
    EXPECT_NE(text.find(words), std::string::npos) << "expected \"" << words << "\" in: " << text;
}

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
        OpenFailure{"ChosenSerialAbsent", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_SERIAL", "NOSUCH"}},
            "no sign with serial number 'NOSUCH'"},
        OpenFailure{"TimeoutNotANumber", [](mock::Bus& bus) { bus.attach(); }, {{"BETABRITE_SIGN_TIMEOUT_MS", "soon"}},
            "BETABRITE_SIGN_TIMEOUT_MS"}),
    [](const auto& info) { return info.param.name; });

// Root reads any file, so the child gives up that power before trying the node.
void dropFilePermissionOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    for (int bit : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[0].effective &= ~(1u << bit);
        data[0].permitted &= ~(1u << bit);
    }
    syscall(SYS_capset, &header, data);
}

TEST_F(UsbTest, PermissionDeniedNamesTheNodeAndTheRule)
{
    mock::Sign& sign = bus_.attach();
    ASSERT_EQ(chmod((bus_.rootDir() + sign.node()).c_str(), 0), 0);

    StderrCapture output;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dropFilePermissionOverride();
        float opened = library_.open();
        float written = library_.write(frames::memoryConfiguration());
        float closed = library_.close();
        _exit(opened == 0.0f && written == 0.0f && closed == 0.0f ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
    float taken;
    std::string reason;
    friend void PrintTo(const WriteFailure& c, std::ostream* out) { *out << c.name; }
};

class WriteFails : public UsbTest, public testing::WithParamInterface<WriteFailure> {};

TEST_P(WriteFails, ReturnsWhatWasTakenWithOneReason)
{
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    mock::Sign& sign = bus_.attach();
    Bytes frame = frames::textOfLength(GetParam().frameLength);

    ASSERT_EQ(library_.open(), 1.0f);
    GetParam().fault(sign);
    StderrCapture output;
    EXPECT_EQ(library_.write(frame), GetParam().taken);
    expectOneReason(output.text(), GetParam().reason);

    Bytes arrived(frame.begin(), frame.begin() + static_cast<long>(GetParam().taken));
    EXPECT_EQ(sign.bytesTo(0x02), arrived);
    EXPECT_EQ(library_.close(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFails,
    testing::Values(WriteFailure{"UnpluggedMidFrame", [](mock::Sign& s) { s.unplugAfter(64); }, 100, 64.0f,
                        "unplugged during a write (64 of 100 bytes sent)"},
        WriteFailure{"UnpluggedBeforeFrame", [](mock::Sign& s) { s.unplugAfter(0); }, 40, 0.0f,
            "unplugged during a write (0 of 40 bytes sent)"},
        WriteFailure{"UnpluggedBeforeEndPacket", [](mock::Sign& s) { s.unplugAfter(64); }, 64, 64.0f, "unplugged"},
        WriteFailure{"EndpointStalled", [](mock::Sign& s) { s.stallOut(); }, 40, 0.0f, "stalled"},
        WriteFailure{"SignNeverAnswers", [](mock::Sign& s) { s.neverComplete(); }, 40, 0.0f,
            "did not take the data within 300 ms"}),
    [](const auto& info) { return info.param.name; });

TEST_F(UsbTest, AfterAnUnplugFurtherWritesAndClosesAreHarmless)
{
    mock::Sign& sign = bus_.attach();
    ASSERT_EQ(library_.open(), 1.0f);
    sign.unplugAfter(10);

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 10.0f);
    EXPECT_EQ(library_.write(frames::text("GONE")), 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);
    EXPECT_EQ(library_.close(), 0.0f);
    EXPECT_EQ(countLines(output.text()), 2) << output.text();
}

TEST_F(UsbTest, StallIsClearedSoTheNextFrameGetsThrough)
{
    mock::Sign& sign = bus_.attach();
    Bytes frame = frames::text("AGAIN");
    ASSERT_EQ(library_.open(), 1.0f);
    sign.stallOut();

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    EXPECT_EQ(sign.clearedHalts(), 1);
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(sign.bytesTo(0x02), frame);
    EXPECT_EQ(countLines(output.text()), 1) << output.text();
}

} // namespace
