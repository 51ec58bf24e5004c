// Which sender gives way when every place is taken, run against the real
// program: 32 senders are served at once, and a 33rd takes the place of the
// one that has gone longest without completing a frame. A sender that only
// sends bytes (here, frames for another sign) never completes one, however
// lately it spoke; the sender that completed a frame last keeps its place.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "socket_sender.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using testing::EmulatorProcess;
using testing::eventually;
using testing::Sender;
using testing::TempFolder;

std::string frame(const std::string& command) { return "\0\0\0\0\0\x01Z00\x02"s + command + "\x04"; }

std::size_t countOf(const std::string& haystack, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

TEST(Places, TheSenderWithoutAFrameLongestGivesWay)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    EmulatorProcess emulator({"--headless", "--socket", socket}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    const auto opened = [&](std::size_t count) {
        return eventually([&] { return countOf(emulator.output(), "connection opened") == count; });
    };

    // The first place: a sender that will complete frames.
    Sender active(socket);
    ASSERT_TRUE(active.connected());
    ASSERT_TRUE(opened(1)) << emulator.output();
    // The 31 others: senders that hold a place.
    std::vector<std::unique_ptr<Sender>> holders;
    for (int i = 0; i < 31; ++i) {
        holders.push_back(std::make_unique<Sender>(socket));
        ASSERT_TRUE(holders.back()->connected());
    }
    ASSERT_TRUE(opened(32)) << emulator.output();
    EXPECT_EQ(countOf(emulator.output(), "to make room"), 0u) << "32 places, all served\n" << emulator.output();

    // The first completes a frame after the others came; then they all
    // speak again, each a whole frame addressed to another sign.
    ASSERT_TRUE(active.send(frame("AAACTIVE")));
    ASSERT_TRUE(eventually([&] { return countOf(emulator.output(), "bytes: ACTIVE") == 1; })) << emulator.output();
    for (const auto& holder : holders)
        ASSERT_TRUE(holder->send("\0\0\0\0\0\x01Z07\x02"s + "AAHOLDER\x04"));
    ASSERT_TRUE(eventually([&] { return countOf(emulator.output(), "is not for this sign") == 31; }))
        << emulator.output();

    // A 33rd sender gets through, and one of the holders gave way.
    ASSERT_TRUE(testing::sendToSign(socket, frame("AANEWCOMER")));
    ASSERT_TRUE(eventually([&] { return countOf(emulator.output(), "bytes: NEWCOMER") == 1; })) << emulator.output();
    EXPECT_EQ(countOf(emulator.output(), "connection dropped to make room for a new sender: all 32 places taken"), 1u)
        << emulator.output();
    EXPECT_TRUE(active.send(frame("AASTILL HERE"))) << "the sender that completed a frame last was dropped";
    EXPECT_TRUE(eventually([&] { return countOf(emulator.output(), "bytes: STILL HERE") == 1; }, 5s))
        << emulator.output();

    ::kill(emulator.pid(), SIGTERM);
    EXPECT_EQ(emulator.waitForExit(10s), 0) << emulator.output();
}

} // namespace
} // namespace signemu
