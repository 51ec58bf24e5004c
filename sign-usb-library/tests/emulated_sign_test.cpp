// The library and the program against the real emulated sign: a sign that stops
// reading, one whose queue is full, and one that is busy after a memory configuration.
#include "emulated_sign_fixture.h"
#include "line_peers.h"
#include "sign_frames.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

TEST_F(EmulatedSign, AStoppedSignCannotHoldAWriteForEver)
{
    startEmulator();
    ASSERT_EQ(library_.open(), 1.0f);
    ASSERT_TRUE(waitForLog("connection opened", 1));
    ASSERT_EQ(kill(emulator_->pid(), SIGSTOP), 0);

    // Far more than the socket's buffers hold, so the sender must wait for a reader.
    Bytes frame = frames::textOfLength(8 << 20);
    StderrCapture output;
    auto start = Clock::now();
    EXPECT_EQ(library_.write(frame), 0.0f);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    std::string text = output.text();
    EXPECT_NE(text.find("did not take the data within 500 ms"), std::string::npos) << text;
    EXPECT_EQ(text.find("of 8388608 bytes sent"), text.find(" of 8388608 bytes sent") + 1) << text;
}

TEST_F(EmulatedSign, AFullQueueCannotHoldTheOpenForEver)
{
    startEmulator();
    ASSERT_EQ(kill(emulator_->pid(), SIGSTOP), 0);
    // Others got there first: connections waiting to be accepted until the queue is full.
    std::vector<int> waiting;
    for (int i = 0; i < 4096; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket_.copy(address.sun_path, sizeof(address.sun_path) - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    ASSERT_LT(waiting.size(), 4096u) << "the queue never filled";

    StderrCapture output;
    auto start = Clock::now();
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    std::string text = output.text();
    EXPECT_EQ(text,
        "betabriteusb: the emulated sign at " + socket_
            + " did not take the connection within 500 ms (is it stopped or stuck?)\n");
    for (int fd : waiting)
        close(fd);
}

struct Delivery {
    std::string name;
    std::vector<std::pair<const char*, const char*>> pauses; // none: the library's defaults
    bool arrives;
    friend void PrintTo(const Delivery& c, std::ostream* out) { *out << c.name; }
};

class BusySign : public EmulatedSign, public testing::WithParamInterface<Delivery> {};

// A sign deaf for a while after a memory configuration: sent at once, the message is
// lost; with the library's pauses it arrives. Either way the program saw its writes taken.
TEST_P(BusySign, TheMessageArrivesOnlyWithPauses)
{
    startEmulator({"--busy-after-config", "500"});
    for (auto [name, value] : GetParam().pauses)
        setenv(name, value, 1);
    fs::copy_file(MARQUEON_EXECUTABLE_PATH, folder_ / "marqueon");
    fs::copy_file(BETABRITE_LIBRARY_PATH, folder_ / "libbetabriteusb.so");

#ifdef BETABRITE_ASAN_RUNTIME
    // The library is instrumented and the program is not: its runtime must load first.
    setenv("LD_PRELOAD", BETABRITE_ASAN_RUNTIME, 1);
    setenv("LD_LIBRARY_PATH", folder_.c_str(), 1);
#endif
    Process marqueon({(folder_ / "marqueon").string(), "PACED", "MESSAGE"}, folder_ / "marqueon.log");
#ifdef BETABRITE_ASAN_RUNTIME
    unsetenv("LD_PRELOAD");
    unsetenv("LD_LIBRARY_PATH");
#endif
    EXPECT_EQ(marqueon.wait(std::chrono::seconds(30)), 0) << slurp(folder_ / "marqueon.log");
    ASSERT_TRUE(waitForLog("connection closed", 1)) << emulatorLog();

    std::string log = emulatorLog();
    EXPECT_NE(log.find("memory configured: file A text 2000 bytes"), std::string::npos) << log;
    bool shown = log.find("13 bytes: PACED MESSAGE") != std::string::npos;
    bool lost = log.find("busy after a memory configuration: ") != std::string::npos;
    EXPECT_EQ(shown, GetParam().arrives) << log;
    EXPECT_EQ(lost, !GetParam().arrives) << log;
}

INSTANTIATE_TEST_SUITE_P(Pauses, BusySign,
    testing::Values(Delivery{"Off", {{"BETABRITE_SIGN_GAP_MS", "0"}, {"BETABRITE_SIGN_SETTLE_MS", "0"}}, false},
        Delivery{"Defaults", {}, true}),
    [](const auto& info) { return info.param.name; });

enum class Face { serial, network, emulatorSocket };

struct LineRun {
    std::string name;
    Face face;
    bool verify;
    friend void PrintTo(const LineRun& c, std::ostream* out) { *out << c.name; }
};

class SignOnALine : public EmulatedSign, public testing::WithParamInterface<LineRun> {};

// marqueon -> library -> serial pseudo-terminal, TCP or the emulator's own socket -> emulated sign,
// with the library's own pauses.
TEST_P(SignOnALine, TheMessageArrivesThroughTheRealProgram)
{
    const std::string tty = (folder_ / "ttySign").string();
    startEmulator({"--serial", tty, "--tcp", "0"});
    const std::string log = emulatorLog();
    const auto port = log.find("tcp port: 127.0.0.1:");
    ASSERT_NE(port, std::string::npos) << log;
    const std::string line = GetParam().face == Face::network
        ? "socket://127.0.0.1:" + log.substr(port + 20, log.find('\n', port) - port - 20)
        : tty;
    if (GetParam().face != Face::emulatorSocket) {
        unsetenv("BETABRITE_SIGN_SOCKET");
        setenv("BETABRITE_SIGN_LINE", line.c_str(), 1);
    }
    setenv("BETABRITE_SIGN_VERIFY", GetParam().verify ? "1" : "0", 1);

    std::string output;
    EXPECT_EQ(runMarqueon({"ON", "A", "LINE"}, output), 0) << output;
    EXPECT_EQ(output.find("betabriteusb:"), std::string::npos) << output;
    ASSERT_TRUE(waitForLog("9 bytes: ON A LINE", 1)) << emulatorLog();
    const std::string after = emulatorLog();
    EXPECT_EQ(occurrences(after, "read of memory configuration answered"), GetParam().verify ? 1u : 0u) << after;
    EXPECT_EQ(occurrences(after, "read of text file A answered"), GetParam().verify ? 1u : 0u) << after;
    EXPECT_EQ(after.find("settings differ"), std::string::npos) << after;
}

INSTANTIATE_TEST_SUITE_P(Lines, SignOnALine,
    testing::Values(LineRun{"Serial", Face::serial, false}, LineRun{"SerialVerified", Face::serial, true},
        LineRun{"Network", Face::network, false}, LineRun{"NetworkVerified", Face::network, true},
        LineRun{"EmulatorSocketVerified", Face::emulatorSocket, true}),
    [](const auto& info) { return info.param.name; });

// A user runs the program again and again against the emulated sign's serial face, whose
// pseudo-terminal stays open between runs: each run must find the line as the first did (a
// TIOCEXCL left behind shuts out every user but root).
TEST_F(EmulatedSign, RunAfterRunOnTheSerialFace)
{
    const std::string tty = (folder_ / "ttySign").string();
    startEmulator({"--serial", tty, "--no-line-pacing"});
    unsetenv("BETABRITE_SIGN_SOCKET");
    setenv("BETABRITE_SIGN_LINE", tty.c_str(), 1);
    for (int run = 1; run <= 3; ++run) {
        const std::string message = "RUN " + std::to_string(run);
        std::string output;
        ASSERT_EQ(runMarqueon({"RUN", std::to_string(run)}, output), 0) << "run " << run << ": " << output;
        EXPECT_EQ(output.find("betabriteusb:"), std::string::npos) << output;
        EXPECT_TRUE(waitForLog("5 bytes: " + message, 1)) << emulatorLog();
    }
}

// A sign (or serial server) that takes every byte and never answers a read: with verify on,
// the program learns its message was not confirmed, and ends with status 1.
TEST_F(EmulatedSign, ASignThatNeverAnswersFailsTheRunWhenVerified)
{
    std::string received;
    TcpPeer silent([&](int connection) { received = answerTransmissions(connection, [](auto&) { return ""; }); });
    unsetenv("BETABRITE_SIGN_SOCKET");
    setenv("BETABRITE_SIGN_LINE", silent.address().c_str(), 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    setenv("BETABRITE_SIGN_SETTLE_MS", "0", 1);
    setenv("BETABRITE_SIGN_GAP_MS", "0", 1);

    std::string output;
    EXPECT_EQ(runMarqueon({"UNHEARD"}, output), 1) << output;
    EXPECT_EQ(occurrences(output,
                  "betabriteusb: the sign did not answer the read-back of the memory configuration "
                  "within 500 ms; delivery not confirmed\n"),
        1u)
        << output;
    EXPECT_EQ(
        occurrences(output, "betabriteusb: the sign did not answer the read-back of text file A within 500 ms"), 1u)
        << output;
    silent.join();
    EXPECT_NE(received.find("UNHEARD"), std::string::npos);
}

} // namespace
