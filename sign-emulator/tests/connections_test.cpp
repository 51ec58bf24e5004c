// The emulated sign among several senders and other emulators: it serves
// everyone at once, never takes a live emulator's socket, says where it
// listens in a form any folder can use, and keeps its log off the wire.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "emulator_process.h"
#include "socket_sender.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::ChildProcess;
using testing::EmulatorProcess;
using testing::eventually;
using testing::readFile;
using testing::Sender;
using testing::TempFolder;

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

std::string textFrame(const std::string& text) { return "\0\0\0\0\0\x01Z00\x02"s + "AA" + text + "\x04"; }

// A sender that trickles a byte now and then must not keep the sign from
// someone else.
TEST(Connections, SlowSenderDoesNotHoldTheSign)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator({"--headless", "--socket", socket, "--state-json", json}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();

    Sender slow(socket);
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(slow.send("\0"s));
    ASSERT_TRUE(eventually([&] { return contains(emulator.output(), "connection opened"); }));

    ASSERT_TRUE(testing::sendToSign(socket, textFrame("QUICK")));
    EXPECT_TRUE(eventually([&] { return contains(readFile(json), "\"text\": \"QUICK\""); }))
        << "a sender that is still connected held the sign\n"
        << emulator.output();
    ASSERT_TRUE(slow.send("\0"s)) << "the slow sender is still served";
    ::kill(emulator.pid(), SIGTERM);
    EXPECT_EQ(emulator.waitForExit(), 0);
}

// Each connection has its own decoder, and a command changes the sign when
// it is complete: halves of frames from two senders never mix, and the one
// that completes last is what the sign shows.
TEST(Connections, CommandsApplyInTheOrderTheyComplete)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--state-json", json, "--exit-after", "2"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();

    const std::string first = textFrame("FIRST");
    const std::string second = textFrame("SECOND");
    Sender a(socket);
    Sender b(socket);
    ASSERT_TRUE(a.connected() && b.connected());
    ASSERT_TRUE(a.send(first.substr(0, 10)));
    ASSERT_TRUE(b.send(second.substr(0, 12)));
    ASSERT_TRUE(a.send(first.substr(10)));
    ASSERT_TRUE(eventually([&] { return contains(readFile(json), "\"text\": \"FIRST\""); })) << emulator.output();
    ASSERT_TRUE(b.send(second.substr(12)));
    ASSERT_TRUE(eventually([&] { return contains(readFile(json), "\"text\": \"SECOND\""); })) << emulator.output();
    a.finishSending();
    b.finishSending();
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();
    EXPECT_FALSE(contains(emulator.output(), "not understood")) << emulator.output();
    EXPECT_FALSE(contains(emulator.output(), "dropped")) << emulator.output();
}

// A first emulator that is stopped and whose listen queue is full cannot
// answer a second one's "is anyone there?": that is not a stale socket.
TEST(Connections, SecondEmulatorLeavesAnUnansweringLiveSocketAlone)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    EmulatorProcess first({"--headless", "--socket", socket}, folder / "first.txt");
    ASSERT_TRUE(first.waitUntilListening()) << first.output();
    struct stat before {};
    ASSERT_EQ(::lstat(socket.c_str(), &before), 0);

    ::kill(first.pid(), SIGSTOP);
    std::vector<std::unique_ptr<Sender>> queue;
    for (int count = 0; count < 64; ++count) {
        queue.push_back(std::make_unique<Sender>(socket, true));
        if (!queue.back()->connected())
            break;
    }
    ASSERT_FALSE(queue.back()->connected()) << "the listen queue never filled";

    EmulatorProcess second({"--headless", "--socket", socket}, folder / "second.txt");
    // A second one stuck inside its check is interrupted, as a user would.
    auto status = second.waitForExit(std::chrono::seconds(3));
    if (!status) {
        ::kill(second.pid(), SIGINT);
        status = second.waitForExit();
    }
    EXPECT_EQ(status, 1) << second.output();
    EXPECT_FALSE(contains(second.output(), "sign-emulator ready")) << second.output();

    struct stat after {};
    ASSERT_EQ(::lstat(socket.c_str(), &after), 0) << "the first emulator's socket was removed";
    EXPECT_EQ(after.st_ino, before.st_ino) << "the first emulator's socket was replaced";
    ::kill(first.pid(), SIGCONT);
    queue.clear();
    EXPECT_TRUE(testing::sendToSign(socket, "")) << "the first emulator must still be reachable";
    ::kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0);
}

// Threads that keep every core busy while they live, so a start-up is spread
// out over time as on a loaded machine.
class BusyMachine {
public:
    explicit BusyMachine(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i) {
            spinners_.emplace_back([this] {
                unsigned long spins = 0;
                while (running_.load(std::memory_order_relaxed))
                    spins = spins * 31 + 7;
                sink_ = spins;
            });
        }
    }
    ~BusyMachine()
    {
        running_ = false;
        for (auto& each : spinners_)
            each.join();
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::atomic<bool> running_{true};
    std::atomic<unsigned long> sink_{0};
    std::vector<std::thread> spinners_;
};

// Waits (at most `limit`) until a file named `name` is created in, or moved into, the watched folder.
bool appears(int watch, const std::string& name, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    alignas(inotify_event) char events[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{watch, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const ssize_t count = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && name == event->name)
                return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

// A client that connects the instant the socket file appears finds it
// listening: the file appears only once the socket listens. Many starts under
// load, as a script that starts the emulator and connects at once meets it.
TEST(Connections, SocketListensTheMomentItAppears)
{
    const BusyMachine load(std::max(2u, std::thread::hardware_concurrency() / 2));
    int refused = 0;
    constexpr int starts = 120;
    for (int start = 0; start < starts; ++start) {
        TempFolder folder;
        const std::string socket = folder / "sign.sock";
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
        EmulatorProcess emulator({"--headless", "--socket", socket, "--exit-after", "1"}, folder / "out.txt");
        const bool seen = appears(watch, "sign.sock", std::chrono::seconds(20));
        ::close(watch);
        ASSERT_TRUE(seen) << emulator.output();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const int reason = errno;
        ::close(fd);
        if (!connected) {
            EXPECT_EQ(reason, ECONNREFUSED) << std::strerror(reason);
            ++refused;
            ::kill(emulator.pid(), SIGTERM);
        }
        EXPECT_EQ(emulator.waitForExit(std::chrono::seconds(20)), 0) << emulator.output();
    }
    EXPECT_EQ(refused, 0) << "of " << starts << " starts, a client connecting as the socket appeared was refused";
}

// marqueon changes to its own folder before it connects, so a relative path
// would point elsewhere for it.
TEST(Connections, PrintsTheSocketPathAbsolute)
{
    TempFolder folder;
    ChildProcess emulator("/bin/sh",
        {"-c", "cd \"$1\" && exec \"$0\" --headless --socket rel.sock --exit-after 1", SIGN_EMULATOR_PATH,
            folder.path()},
        folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    const std::string absolute = folder / "rel.sock";
    EXPECT_EQ(emulator.output().rfind("BETABRITE_SIGN_SOCKET=" + absolute + "\n", 0), 0u) << emulator.output();
    EXPECT_TRUE(testing::sendToSign(absolute, ""));
    EXPECT_EQ(emulator.waitForExit(), 0) << emulator.output();
}

// Started with standard input and output closed, the emulator's first
// descriptors must not go to a sender, or its log would be sent to it.
TEST(Connections, ClosedStandardStreamsKeepTheLogOffTheWire)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    ChildProcess emulator("/bin/sh",
        {"-c", "exec \"$0\" --headless --socket \"$1\" --state-json \"$2\" --exit-after 1 <&- >&-", SIGN_EMULATOR_PATH,
            socket, json},
        folder / "err.txt");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(json); })) << emulator.output();

    Sender sender(socket);
    ASSERT_TRUE(sender.connected());
    ASSERT_TRUE(sender.send(textFrame("HELLO")));
    sender.finishSending();
    EXPECT_EQ(sender.readUntilClosed(), "") << "the emulator's log reached the sender";
    EXPECT_EQ(emulator.waitForExit(), 0) << emulator.output();
    EXPECT_TRUE(contains(readFile(json), "\"text\": \"HELLO\""));
}

} // namespace
} // namespace signemu
