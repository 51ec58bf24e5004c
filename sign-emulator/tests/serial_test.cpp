// A client written for a sign on a serial port: it opens the device the
// emulator links at --serial, sets the line with plain termios, writes frames
// and reads the sign's answers.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "emulator_process.h"
#include "wire/reply_frame.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::readFile;
using testing::TempFolder;

// Every frame below starts with these bytes: six NULs, the start-of-header byte, then the type and
// address that this sign answers to.
const std::string head = "\0\0\0\0\0\0\x01Z00"s;

// Polls `ready` every 20 ms for up to 10 s and returns true as soon as it holds, false at the
// deadline. The serial face gives no acknowledgement, so the tests watch files and logs with this.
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
    // Each read may bring up to 256 bytes, so the result can be longer than `wanted`. A 5 s
    // silence, a poll error, or a read of zero or less ends it early with what came. Callers
    // compare the result whole, so a short or long reply shows as a mismatch.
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

// A memory set-up frame, then a text frame, go down the link. The stored text is checked in the
// state file, then read back over the same line.
TEST(SerialFace, TermiosClientWritesAndReadsBack)
{
    TempFolder folder;
    const std::string device = folder / "ttySign";
    const std::string state = folder / "state.json";
    EmulatorProcess emulator(
        {"--headless", "--socket", folder / "sign.sock", "--serial", device, "--state-json", state},
        folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    // The startup log names the pseudo-terminal that the link points to.
    EXPECT_NE(emulator.output().find("serial port: " + device + " -> /dev/pts/"), std::string::npos)
        << emulator.output();

    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << "cannot open " << device;
    // cfmakeraw turns off echo and line editing, so control bytes such as SOH and EOT pass through
    // unchanged. CLOCAL ignores modem lines and CREAD enables the receiver.
    termios line{};
    ASSERT_EQ(::tcgetattr(fd, &line), 0);
    ::cfmakeraw(&line);
    ::cfsetispeed(&line, B9600);
    ::cfsetospeed(&line, B9600);
    line.c_cflag |= CLOCAL | CREAD;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &line), 0);

    // The literal is split so that the hex escape \x1c stops before the digit 3; written together,
    // "\x1c3" would be read as one escape.
    const std::string text = "\x1b b\x1c"
                             "3SERIAL";
    // The E$ frame sets up memory for file A before the second frame writes text into it. The mode
    // and control codes in `text` are not part of the stored text that the state file shows.
    const std::string frames = head
        + "\x02"
          "E$AAU0100FFFF\x04"
        + head
        + "\x02"
          "AA"
        + text + "\x03\x04";
    ASSERT_EQ(::write(fd, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
    // Only the state file tells when the text has landed; the read below must not go out before
    // that.
    ASSERT_TRUE(waitFor([&] { return readFile(state).find("\"text\": \"SERIAL\"") != std::string::npos; }))
        << emulator.output();

    // The BA frame asks for file A. The answer carries the text with its control codes, framed as
    // replyFrame builds it.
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
    // A clean SIGTERM exit removes the link it made.
    EXPECT_NE(::access(device.c_str(), F_OK), 0) << "link left behind";
}

// A plain file already sits where the link should go. The emulator must exit with 1 and leave the
// file in place.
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
    // The socket it had made already is gone again, under whatever name.
    std::vector<std::string> names;
    // directory_iterator gives no order, so the names are sorted before comparing. Only the log
    // and the original file may remain.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.txt", "precious"}));
}

// A client that sets another speed than the sign's is told about in the log, once per change.
TEST(SerialFace, LogsAClientWhoseSettingsDiffer)
{
    TempFolder folder;
    const std::string device = folder / "ttySign";
    // Pacing is off here; the startup line reports both the settings and that choice.
    EmulatorProcess emulator({"--headless", "--socket", folder / "sign.sock", "--serial", device, "--line-settings",
                                 "9600,7E1", "--no-line-pacing"},
        folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    EXPECT_NE(emulator.output().find(", 9600,7E1, not paced\n"), std::string::npos) << emulator.output();

    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios line{};
    ASSERT_EQ(::tcgetattr(fd, &line), 0);
    ::cfmakeraw(&line);
    const std::string frame = head
        + "\x02"
          "E$AAU0100FFFF\x04";
    std::size_t sent = 0;
    // The first pass sets 4800 baud against the sign's 9600, and the second sets the matching
    // speed. The log should then show one "differ" line and one "now match" line.
    for (const speed_t speed : {B4800, B9600}) {
        ::cfsetspeed(&line, speed);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &line), 0);
        ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        // The settings are looked at as the bytes are read: the next change waits until then.
        ++sent;
        // Counts the "memory configured" lines. The next speed change waits until the emulator has
        // read as many frames as were sent.
        ASSERT_TRUE(waitFor([&] {
            const std::string log = emulator.output();
            std::size_t seen = 0;
            for (auto at = log.find("memory configured"); at != std::string::npos;
                 at = log.find("memory configured", at + 1))
                ++seen;
            return seen >= sent;
        })) << emulator.output();
    }
    ASSERT_TRUE(waitFor([&] { return emulator.output().find("settings now match") != std::string::npos; }))
        << emulator.output();
    const std::string log = emulator.output();
    // Only baud and stop bits can be reported, since a pseudo-terminal does not show data bits or
    // parity.
    EXPECT_NE(log.find("serial line: settings differ: the client set 4800 baud, 1 stop bit(s); this sign is set to "
                       "9600,7E1 (on a real line its frames would arrive garbled; data bits and parity cannot be "
                       "seen on a pseudo-terminal)\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("serial line: the client's settings now match 9600,7E1\n"), std::string::npos) << log;
    ::close(fd);
}

// The TCP face is a serial device server's port: raw bytes in, the sign's answers out.
TEST(TcpFace, TakesFramesAndAnswersReadsOnTheLoopback)
{
    TempFolder folder;
    // Port 0 lets the system choose a free port, which is then read back from the log.
    EmulatorProcess emulator({"--headless", "--socket", folder / "sign.sock", "--tcp", "0"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    const std::string log = emulator.output();
    const auto at = log.find("tcp port: 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("warning"), std::string::npos) << log;
    const int port = std::stoi(log.substr(at + 20));

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string text = "\x1b b\x1c"
                             "2NETWORK";
    // All three frames go in one send: configure, write the text, then read it back. The text
    // frame here has no ETX before its EOT.
    const std::string frames = head
        + "\x02"
          "E$AAU0100FFFF\x04"
        + head
        + "\x02"
          "AA"
        + text + "\x04" + head
        + "\x02"
          "BA\x04";
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test.
    ASSERT_EQ(::send(fd, frames.data(), frames.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frames.size()));
    const std::string expected = replyFrame("AA" + text);
    EXPECT_EQ(readReply(fd, expected.size()), expected);
    ::close(fd);
}

// Binding to every interface must bring the warning that anyone who can reach the port may write
// to this sign.
TEST(TcpFace, WarnsWhenListeningBeyondTheLoopback)
{
    TempFolder folder;
    EmulatorProcess emulator(
        {"--headless", "--socket", folder / "sign.sock", "--tcp", "0.0.0.0:0", "--exit-after", "1"},
        folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    EXPECT_NE(emulator.output().find("anyone who can reach it may write to this sign"), std::string::npos)
        << emulator.output();
}

// The arguments are appended after the common ones. The message must appear after the
// "sign-emulator: " prefix.
struct BadOption {
    std::vector<std::string> arguments;
    std::string message;
};

TEST(LineOptions, BadValuesAreRefusedWithTheRule)
{
    // The cases cover a port above 65535, an empty port, an empty host, a format without stop
    // bits, a refused baud rate and an unknown parity letter.
    const BadOption cases[] = {
        {{"--tcp", "70000"}, "--tcp takes PORT (on 127.0.0.1) or HOST:PORT, port 0 to 65535, not '70000'"},
        {{"--tcp", "host:"}, "--tcp takes PORT (on 127.0.0.1) or HOST:PORT, port 0 to 65535, not 'host:'"},
        {{"--tcp", ":10001"}, "--tcp takes PORT (on 127.0.0.1) or HOST:PORT, port 0 to 65535, not ':10001'"},
        {{"--line-settings", "9600,7E"}, "--line-settings takes BAUD,FORMAT such as 9600,7E1"},
        {{"--line-settings", "115200,8N1"}, "--line-settings takes BAUD,FORMAT such as 9600,7E1"},
        {{"--line-settings", "9600,7X1"}, "--line-settings takes BAUD,FORMAT such as 9600,7E1"},
    };
    for (const auto& each : cases) {
        TempFolder folder;
        std::vector<std::string> arguments{"--headless", "--socket", folder / "sign.sock"};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        EmulatorProcess emulator(arguments, folder / "out.txt");
        // A bad option ends with status 2, apart from the status 1 of the serial-link refusal
        // above.
        EXPECT_EQ(emulator.waitForExit(), 2) << each.arguments.back();
        EXPECT_NE(emulator.output().find("sign-emulator: " + each.message), std::string::npos) << emulator.output();
    }
}

} // namespace
} // namespace signemu
