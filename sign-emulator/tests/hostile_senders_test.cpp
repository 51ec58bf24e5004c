// Senders that misbehave, run against the real program: they ask and never
// read, hold every place without sending, pause inside a frame, or keep the
// line full. None of them may stop the sign serving others, make it grow
// without bound or keep it from stopping when asked.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulator_process.h"
#include "socket_sender.h"
#include "telnet_client.h"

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

// The end of a log that may hold long lines: enough to see what happened last.
std::string lastLines(const std::string& log)
{
    const std::size_t keep = 3000;
    return log.size() <= keep ? log : "..." + log.substr(log.size() - keep);
}

// A Telnet client of the RFC 2217 face that floods it from a thread of its
// own, never reading, until told to stop or the emulator drops it.
class TelnetFlood {
public:
    // `bytes` again and again, in blocks of 64 KiB or more, so a short pattern floods as fast as a long one.
    TelnetFlood(const testing::TelnetClient& client, const std::string& bytes) : client_(client)
    {
        while (bytes_.size() < (64u << 10))
            bytes_ += bytes;
        ::fcntl(client_.fd(), F_SETFL, ::fcntl(client_.fd(), F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
    ~TelnetFlood()
    {
        stop_ = true;
        thread_.join();
    }
    TelnetFlood(const TelnetFlood&) = delete;
    TelnetFlood& operator=(const TelnetFlood&) = delete;

    std::size_t sent() const { return sent_; }
    // The emulator dropped the client.
    bool cutOff() const { return cutOff_; }

private:
    void run()
    {
        // At most a few hundred MiB, and never past the test's time.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!stop_ && sent_ < (256u << 20) && std::chrono::steady_clock::now() < deadline) {
            // On from where the last send stopped: a pattern cut off would be another pattern.
            const std::size_t at = sent_ % bytes_.size();
            const ssize_t count = ::send(client_.fd(), bytes_.data() + at, bytes_.size() - at, MSG_NOSIGNAL);
            if (count > 0) {
                sent_ += static_cast<std::size_t>(count);
            } else if (count < 0 && errno == EAGAIN) {
                pollfd writable{client_.fd(), POLLOUT, 0};
                ::poll(&writable, 1, 10);
            } else {
                cutOff_ = true;
                return;
            }
        }
    }

    const testing::TelnetClient& client_;
    std::string bytes_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> cutOff_{false};
    std::thread thread_;
};

// RFC 2217 clients that misbehave: a subnegotiation that never ends, an
// endless negotiation nobody reads the answers to, reads whose answers the
// client itself holds back, a flood on a slow line. Each keeps what it costs
// bounded, and none keeps the sign from a sender on its socket or from stopping.
TEST(HostileSenders, TelnetClientsAreBoundedAndHoldUpNobody)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string first;             // sent once, before the flood
        std::string flood;             // sent again and again, never reading
        std::string dropped;           // the log line that ends the client; empty: it is served on
        std::size_t pushed = 1u << 20; // what the flood sends at least before the sign's socket is tried
    };
    const std::string bigFile = frame("E$AAU7500FFFF") + frame("AA" + std::string(0x7500, 'x'));
    const std::vector<Case> cases{
        {"endless subnegotiation", {"--no-line-pacing"}, testing::opening + "\xFF\xFA\x2C\x00"s,
            std::string(65536, 's'), "", 64u << 20},
        {"endless negotiation, answers never read", {}, "", testing::iac(testing::doVerb, 1),
            "does not read its answers"},
        {"reads held back by flow control", {"--no-line-pacing"}, testing::opening + bigFile + testing::comPort(8, ""),
            frame("BA"), "does not read its answers"},
        {"a flood on a 1200-baud line", {}, testing::opening + testing::comPort(1, "\x00\x00\x04\xB0"s),
            std::string(4096, 'f'), "", 64u << 10},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TempFolder folder;
        const std::string socket = folder / "sign.sock";
        const std::string json = folder / "state.json";
        std::vector<std::string> arguments{
            "--headless", "--socket", socket, "--state-json", json, "--tcp", "0", "--rfc2217"};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        EmulatorProcess emulator(arguments, folder / "out.txt", {"ASAN_OPTIONS=quarantine_size_mb=0"});
        ASSERT_TRUE(emulator.waitUntilListening()) << lastLines(emulator.output());
        testing::TelnetClient client(testing::tcpPort(emulator.output()));
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send(each.first));
        {
            const TelnetFlood flood(client, each.flood);
            ASSERT_TRUE(eventually([&] { return flood.sent() > each.pushed || flood.cutOff(); }, 20s));
            ASSERT_TRUE(testing::sendToSign(socket, frame("AASTILL HERE")));
            EXPECT_TRUE(eventually([&] { return contains(readFile(json), "\"text\": \"STILL HERE\""); }, 5s))
                << lastLines(emulator.output());
            if (!each.dropped.empty()) {
                EXPECT_TRUE(eventually([&] { return contains(emulator.output(), each.dropped); }))
                    << lastLines(emulator.output());
            }
        }
        EXPECT_EQ(contains(emulator.output(), "connection dropped"), !each.dropped.empty())
            << lastLines(emulator.output());
        const long peakKb = statusKb(emulator.pid(), "VmHWM");
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, 48 * 1024) << "peak resident memory";
        EXPECT_LT(stopTime(emulator), 3s);
    }
}

} // namespace
} // namespace signemu
