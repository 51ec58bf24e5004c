// A client written for a sign on a serial port: it opens the device the
// emulator links at --serial, sets the line with plain termios, writes frames
// and reads the sign's answers.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "emulator_process.h"
#include "wire/reply_frame.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::readFile;
using testing::TempFolder;

const std::string head = "\0\0\0\0\0\0\x01Z00"s;

bool waitFor(const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Reads until `wanted` bytes came or nothing more comes for a while.
std::string readReply(int fd, std::size_t wanted)
{
    std::string got;
    while (got.size() < wanted) {
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, 5000) <= 0)
            break;
        char buffer[256];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(count));
    }
    return got;
}

TEST(SerialFace, TermiosClientWritesAndReadsBack)
{
    TempFolder folder;
    const std::string device = folder / "ttySign";
    const std::string state = folder / "state.json";
    EmulatorProcess emulator(
        {"--headless", "--socket", folder / "sign.sock", "--serial", device, "--state-json", state},
        folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    EXPECT_NE(emulator.output().find("serial port: " + device + " -> /dev/pts/"), std::string::npos)
        << emulator.output();

    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << "cannot open " << device;
    termios line{};
    ASSERT_EQ(::tcgetattr(fd, &line), 0);
    ::cfmakeraw(&line);
    ::cfsetispeed(&line, B9600);
    ::cfsetospeed(&line, B9600);
    line.c_cflag |= CLOCAL | CREAD;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &line), 0);

    const std::string text = "\x1b b\x1c"
                             "3SERIAL";
    const std::string frames = head
        + "\x02"
          "E$AAU0100FFFF\x04"
        + head
        + "\x02"
          "AA"
        + text + "\x03\x04";
    ASSERT_EQ(::write(fd, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
    ASSERT_TRUE(waitFor([&] { return readFile(state).find("\"text\": \"SERIAL\"") != std::string::npos; }))
        << emulator.output();

    const std::string read = head
        + "\x02"
          "BA\x04";
    ASSERT_EQ(::write(fd, read.data(), read.size()), static_cast<ssize_t>(read.size()));
    const std::string expected = replyFrame("AA" + text);
    EXPECT_EQ(readReply(fd, expected.size()), expected);
    ::close(fd);

    // The client may go and come back: the port stays.
    const int again = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(again, 0);
    ::close(again);

    ::kill(emulator.pid(), SIGTERM);
    EXPECT_EQ(emulator.waitForExit(), 0);
    EXPECT_NE(::access(device.c_str(), F_OK), 0) << "link left behind";
}

TEST(SerialFace, RefusesToReplaceAFileThatIsNotItsLink)
{
    TempFolder folder;
    const std::string device = folder / "precious";
    {
        const int fd = ::open(device.c_str(), O_WRONLY | O_CREAT, 0600);
        ::close(fd);
    }
    EmulatorProcess emulator({"--headless", "--socket", folder / "sign.sock", "--serial", device}, folder / "out.txt");
    EXPECT_EQ(emulator.waitForExit(), 1);
    EXPECT_NE(emulator.output().find("exists and is not a link left by an earlier run"), std::string::npos)
        << emulator.output();
    EXPECT_EQ(::access(device.c_str(), F_OK), 0);
}

} // namespace
} // namespace signemu
