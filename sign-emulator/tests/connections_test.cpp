// The emulated sign among several senders and other emulators: it serves
// everyone at once, never takes a live emulator's socket, says where it
// listens in a form any folder can use, and keeps its log off the wire.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

// Who wrote to the sign is in its log: the pid and program of the process that connected (its
// name as the kernel keeps it, cut to 15 bytes) and of the process that started it.
TEST(Connections, TheLogNamesTheProcessThatConnected)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    EmulatorProcess emulator({"--headless", "--socket", socket}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();

    Sender sender(socket);
    ASSERT_TRUE(sender.connected());
    const std::string program = std::string(program_invocation_short_name).substr(0, 15);
    const std::string expected = "connection opened by pid " + std::to_string(::getpid()) + " (" + program
        + "), started from " + std::to_string(::getppid()) + " (";
    EXPECT_TRUE(eventually([&] { return contains(emulator.output(), expected); })) << "wanted: " << expected << "\n"
                                                                                   << emulator.output();
}

// A sender that left before the sign took its call cannot be traced: the log names its pid and
// says so.
TEST(Connections, TheLogSaysWhenTheSenderEndedBeforeItWasTaken)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    EmulatorProcess emulator({"--headless", "--socket", socket}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();

    ASSERT_EQ(::kill(emulator.pid(), SIGSTOP), 0);
    const pid_t sender = ::fork();
    if (sender == 0)
        ::_exit(testing::sendToSign(socket, "") ? 0 : 1);
    int status = -1;
    ASSERT_EQ(::waitpid(sender, &status, 0), sender);
    ::kill(emulator.pid(), SIGCONT);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sender could not connect";
    const std::string expected = "connection opened by pid " + std::to_string(sender) + ", which had ended already";
    EXPECT_TRUE(eventually([&] { return contains(emulator.output(), expected); })) << "wanted: " << expected << "\n"
                                                                                   << emulator.output();
}

} // namespace
} // namespace signemu
