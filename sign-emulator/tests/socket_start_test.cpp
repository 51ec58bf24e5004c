// The socket file and the first moment of a start: a client that connects
// the instant the file appears must find the socket listening. This loads
// every processor it may use for about 20 seconds, so it runs alone
// (RUN_SERIAL): its load would slow other tests, and theirs would change
// what it measures.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "emulator_process.h"
#include "usable_processors.h"

namespace signemu {
namespace {

using testing::EmulatorProcess;
using testing::TempFolder;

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

// Starts as many as fit in this time (and at least the least): a count of
// starts would take minutes where every start is slow (sanitizers, two
// shared processors) and prove little more where each is quick.
constexpr auto startBudget = std::chrono::seconds(20);
constexpr int leastStarts = 10;

// A client that connects the instant the socket file appears finds it
// listening: the file appears only once the socket listens. Many starts under
// load, as a script that starts the emulator and connects at once meets it.
TEST(SocketStart, ListensTheMomentTheFileAppears)
{
    // Twice as many busy threads as processors we may use: on an idle machine fewer seldom stretch a start enough.
    const unsigned busyThreads = std::max(4u, 2 * test_support::usableProcessors());
    const BusyMachine load(busyThreads);
    int refused = 0;
    int starts = 0;
    const auto began = std::chrono::steady_clock::now();
    for (; starts < leastStarts || std::chrono::steady_clock::now() - began < startBudget; ++starts) {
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
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    std::printf(
        "%d starts in %lld s beside %u busy threads\n", starts, static_cast<long long>(took.count()), busyThreads);
    EXPECT_EQ(refused, 0) << "of " << starts << " starts, a client connecting as the socket appeared was refused";
}

} // namespace
} // namespace signemu
