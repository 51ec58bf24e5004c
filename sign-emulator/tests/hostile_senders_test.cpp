// Senders that misbehave, run against the real program: they ask and never
// read, hold every place without sending, pause inside a frame, or keep the
// line full. None of them may stop the sign serving others, make it grow
// without bound or keep it from stopping when asked.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulator_process.h"
#include "socket_sender.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using testing::EmulatorProcess;
using testing::eventually;
using testing::readFile;
using testing::Sender;
using testing::TempFolder;

const std::string head = "\0\0\0\0\0\x01Z00\x02"s;

std::string frame(const std::string& command) { return head + command + "\x04"; }

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// A /proc/PID/status figure in kB (VmHWM: the peak resident memory).
long statusKb(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// SIGTERM, then how long the emulator took to end (and that it ended well).
std::chrono::milliseconds stopTime(EmulatorProcess& emulator)
{
    const auto asked = std::chrono::steady_clock::now();
    ::kill(emulator.pid(), SIGTERM);
    EXPECT_EQ(emulator.waitForExit(60s), 0) << emulator.output();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
}

// A client of the serial face: the device opened raw, never blocking.
class SerialClient {
public:
    explicit SerialClient(const std::string& device) : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        termios line{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &line) == 0) {
            ::cfmakeraw(&line);
            ::tcsetattr(fd_, TCSANOW, &line);
        }
    }
    ~SerialClient() { ::close(fd_); }
    SerialClient(const SerialClient&) = delete;
    SerialClient& operator=(const SerialClient&) = delete;

    bool open() const { return fd_ >= 0; }
    // Writes everything, waiting at most `limit` for the line to take it.
    bool write(const std::string& bytes, std::chrono::milliseconds limit = 10s) const
    {
        std::size_t sent = 0;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (sent < bytes.size() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t count = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
            if (count > 0)
                sent += static_cast<std::size_t>(count);
            else
                std::this_thread::sleep_for(1ms);
        }
        return sent == bytes.size();
    }

private:
    int fd_;
};

// Asking for the largest file again and again without reading the answers
// ends that connection once 1 MiB waits; the emulator's memory stays small,
// the sign keeps serving others, and a stop is prompt.
TEST(HostileSenders, AnswersNobodyReadsAreBounded)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    // Under AddressSanitizer, freed memory is held back for a while to catch
    // late uses; with none held back, the peak shows what the emulator keeps.
    EmulatorProcess emulator({"--headless", "--socket", socket, "--state-json", json}, folder / "out.txt",
        {"ASAN_OPTIONS=quarantine_size_mb=0"});
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ASSERT_TRUE(testing::sendToSign(socket, frame("E$AAU7500FFFF") + frame("AA" + std::string(0x7500, 'x'))));
    ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "29952 bytes: x"); })) << emulator.output();

    Sender asker(socket);
    ASSERT_TRUE(asker.connected());
    std::string reads;
    for (int i = 0; i < 4000; ++i)
        reads += frame("BA"); // 4000 answers of 30 KB: 120 MB if all were kept
    ASSERT_TRUE(asker.send(reads));
    ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "does not read its answers"); }))
        << emulator.output();

    ASSERT_TRUE(testing::sendToSign(socket, frame("AASTILL HERE")));
    EXPECT_TRUE(eventually([&] { return contains(readFile(json), "\"text\": \"STILL HERE\""); })) << emulator.output();
    const long peakKb = statusKb(emulator.pid(), "VmHWM");
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 48 * 1024) << "peak resident memory";
    EXPECT_LT(stopTime(emulator), 3s);
}

// A serial client that sends reads and never reads the answers fills the
// line; the emulator must go on serving the socket and stop when asked.
TEST(HostileSenders, SerialClientThatNeverReadsHoldsUpNobody)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string device = folder / "ttySign";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--serial", device, "--state-json", json}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ASSERT_TRUE(testing::sendToSign(socket, frame("E$AAU1F40FFFF") + frame("AA" + std::string(8000, 'x'))));
    ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "8000 bytes: x"); })) << emulator.output();
    SerialClient client(device);
    ASSERT_TRUE(client.open());
    std::string reads;
    for (int i = 0; i < 300; ++i)
        reads += frame("BA"); // 2.4 MB of answers, far more than the line holds
    ASSERT_TRUE(client.write(reads)) << "the emulator stopped reading the line\n" << emulator.output();
    ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "does not read its answers"); }))
        << emulator.output();

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(testing::sendToSign(socket, frame("AAFROM THE SOCKET")));
    ASSERT_TRUE(eventually([&] { return contains(readFile(json), "\"text\": \"FROM THE SOCKET\""); }))
        << emulator.output();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s) << "the socket's sender waited on the serial line";
    EXPECT_LT(stopTime(emulator), 3s);
}

// Thirty-two senders that connect and say nothing more hold every place; a
// real sender still gets through, taking the place of one of them.
TEST(HostileSenders, PlaceHoldersGiveWayToARealSender)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator({"--headless", "--socket", socket, "--state-json", json}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    std::vector<std::unique_ptr<Sender>> holders;
    for (int i = 0; i < 32; ++i) {
        holders.push_back(std::make_unique<Sender>(socket));
        ASSERT_TRUE(holders.back()->connected());
        ASSERT_TRUE(holders.back()->send("\0"s));
    }
    ASSERT_TRUE(eventually([&] {
        const std::string log = emulator.output();
        std::size_t opened = 0;
        for (auto at = log.find("connection opened"); at != std::string::npos;
             at = log.find("connection opened", at + 1))
            ++opened;
        return opened == 32;
    })) << emulator.output();

    ASSERT_TRUE(testing::sendToSign(socket, frame("AAREAL SENDER")));
    EXPECT_TRUE(eventually([&] { return contains(readFile(json), "\"text\": \"REAL SENDER\""); }, 5s))
        << emulator.output();
    EXPECT_TRUE(contains(emulator.output(), "connection dropped to make room for a new sender")) << emulator.output();
    EXPECT_LT(stopTime(emulator), 3s);
}

// A sign drops a frame whose sender pauses inside it for more than about a
// second; a short pause, as senders make after each STX, is fine.
TEST(HostileSenders, APauseInsideAFrameDropsIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::chrono::milliseconds pause;
        bool applied;
    };
    const std::vector<Case> cases{
        {"short pause", {}, 150ms, true},
        {"long pause", {}, 1500ms, false},
        {"long pause, timeout off", {"--packet-timeout", "0"}, 1500ms, true},
        {"long pause, longer timeout", {"--packet-timeout", "3000"}, 1500ms, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TempFolder folder;
        const std::string socket = folder / "sign.sock";
        const std::string json = folder / "state.json";
        std::vector<std::string> arguments{"--headless", "--socket", socket, "--state-json", json};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        EmulatorProcess emulator(arguments, folder / "out.txt");
        ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
        Sender sender(socket);
        const std::string text = frame("AAPAUSED") + frame("AAAFTER");
        const std::size_t half = head.size() + 4;
        ASSERT_TRUE(sender.send(text.substr(0, half)));
        std::this_thread::sleep_for(each.pause);
        ASSERT_TRUE(sender.send(text.substr(half)));
        // The log line, not the JSON: the log of the same turn may reach its file later than the JSON.
        ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "bytes: AFTER"); })) << emulator.output();
        EXPECT_EQ(contains(emulator.output(), "PAUSED"), each.applied) << emulator.output();
        EXPECT_EQ(contains(emulator.output(), "inside a frame; unfinished command dropped"), !each.applied)
            << emulator.output();
        EXPECT_EQ(stopTime(emulator) < 3s, true);
    }
}

// A stop with every place taken and a long strip to draw ends at once: the
// output files are not rewritten for each connection that closes.
TEST(HostileSenders, StopIsPromptWithEveryPlaceTaken)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string strip = folder / "strip.png";
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--snapshot-strip", strip, "--strip-frames", "200"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    // The first strip (200 frames) is written at start; on a loaded machine
    // that takes seconds, and it is not what this test measures.
    ASSERT_TRUE(eventually([&] { return ::access(strip.c_str(), F_OK) == 0; }, 120s));
    struct stat before {};
    ASSERT_EQ(::stat(strip.c_str(), &before), 0);
    std::vector<std::unique_ptr<Sender>> senders;
    for (int i = 0; i < 32; ++i) {
        senders.push_back(std::make_unique<Sender>(socket));
        ASSERT_TRUE(senders.back()->send("\0"s));
    }
    ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "connection opened"); }));
    EXPECT_LT(stopTime(emulator), 3s);
    struct stat after {};
    ASSERT_EQ(::stat(strip.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "nothing changed, yet the strip was written again";
}

// A real sign is busy after a memory configuration whichever line brought
// it: what comes next on any face is lost for the busy time.
TEST(HostileSenders, BusyAfterAConfigurationOnEveryFace)
{
    struct Case {
        const char* name;
        bool configurationOnSerial;
    };
    for (const Case& each : {Case{"configured on the serial line", true}, Case{"configured on the socket", false}}) {
        SCOPED_TRACE(each.name);
        TempFolder folder;
        const std::string socket = folder / "sign.sock";
        const std::string device = folder / "ttySign";
        EmulatorProcess emulator(
            {"--headless", "--socket", socket, "--serial", device, "--busy-after-config", "3000"}, folder / "out.txt");
        ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
        SerialClient client(device);
        ASSERT_TRUE(client.open());
        const std::string configure = frame("E$AAU0100FFFF");
        const std::string text = frame("AALOST");
        if (each.configurationOnSerial) {
            ASSERT_TRUE(client.write(configure));
            ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "memory configured"); }));
            ASSERT_TRUE(testing::sendToSign(socket, text));
        } else {
            ASSERT_TRUE(testing::sendToSign(socket, configure));
            ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "memory configured"); }));
            ASSERT_TRUE(client.write(text));
        }
        EXPECT_TRUE(eventually([&] { return contains(emulator.output(), "busy after a memory configuration"); }))
            << emulator.output();
        EXPECT_FALSE(contains(emulator.output(), "LOST")) << emulator.output();
        EXPECT_LT(stopTime(emulator), 3s);
    }
}

} // namespace
} // namespace signemu
