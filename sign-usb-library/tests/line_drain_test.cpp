// A write on a line counts only once its bytes have left: on a serial port once the port's output
// queue is empty, over TCP once the server's kernel has acknowledged every byte. Neither may hold
// a write past BETABRITE_SIGN_TIMEOUT_MS.
#include "line_fixture.h"
#include "line_peers.h"
#include "played_port.h"
#include "sign_frames.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Port {
    emptiesOnceTaken, // the far end takes the bytes while the write waits
    neverEmpties,     // the far end never takes them (flow held, adapter stuck)
    cannotTell,       // the device went away after the bytes were handed over
};

struct DrainCase {
    std::string name;
    Port port;
    bool sent;
    std::string reason; // PATH stands for the line; empty: nothing said
    friend void PrintTo(const DrainCase& c, std::ostream* out) { *out << c.name; }
};

class Drain : public LineFixture, public testing::WithParamInterface<DrainCase> {
protected:
    void TearDown() override
    {
        played_port::stop();
        LineFixture::TearDown();
    }
};

TEST_P(Drain, AWriteIsSentOnlyOnceThePortHasSentItsBytes)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    struct stat device {};
    ASSERT_EQ(stat(line.devicePath().c_str(), &device), 0);
    const Bytes frame = frames::memoryConfiguration();

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    played_port::play(device.st_rdev);
    if (GetParam().port == Port::cannotTell)
        played_port::failQueries(EIO);
    std::atomic<bool> returned{false};
    std::atomic<bool> taking{false}; // raised before the port is told, so before it can be empty
    std::atomic<bool> freedByTheTest{false};
    std::string farEnd;
    // The far end: takes the frame only once the write is waiting for it; for a port that never
    // empties, ends a write that would wait for ever (so a hang fails here, not by the timeout).
    std::thread far([&] {
        const auto limit = Clock::now() + 20s;
        while (played_port::queries() == 0 && !returned && Clock::now() < limit)
            std::this_thread::sleep_for(1ms);
        if (GetParam().port == Port::emptiesOnceTaken) {
            farEnd = line.read(frame.size());
            taking = true;
            played_port::took(farEnd.size());
            return;
        }
        while (!returned && Clock::now() < limit)
            std::this_thread::sleep_for(1ms);
        if (!returned) {
            freedByTheTest = true;
            played_port::failQueries(0);
            played_port::took(frame.size());
        }
    });
    const float result = library_.write(frame);
    const bool takenFirst = taking;
    returned = true;
    far.join();
    played_port::stop();
    const std::string text = output.text();

    EXPECT_GE(played_port::queries(), 1) << "the write never asked the port what it still holds";
    EXPECT_FALSE(freedByTheTest) << "the write waited 20 s for a port that never emptied";
    EXPECT_EQ(result, GetParam().sent ? static_cast<float>(frame.size()) : 0.0f);
    if (GetParam().port == Port::emptiesOnceTaken) {
        EXPECT_TRUE(takenFirst) << "the write returned before the far end took the bytes";
        EXPECT_EQ(farEnd, asText(frame));
    }
    std::string reason = GetParam().reason;
    if (const auto at = reason.find("PATH"); at != std::string::npos)
        reason.replace(at, 4, line.path());
    EXPECT_EQ(text, reason.empty() ? "" : "betabriteusb: " + reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Serial, Drain,
    testing::Values(DrainCase{"EmptiesOnceTaken", Port::emptiesOnceTaken, true, ""},
        DrainCase{"NeverEmpties", Port::neverEmpties, false,
            "the serial line PATH did not finish sending within 300 ms (24 of 24 bytes still queued, dropped)"},
        DrainCase{"CannotTell", Port::cannotTell, false,
            "the serial line PATH hung up while sending (24 of 24 bytes sent to the port, not confirmed out)"}),
    [](const auto& info) { return info.param.name; });

class Acknowledged : public LineFixture {};

// A server whose program stopped reading still lets its kernel take what fits its receive
// window; the rest stays unacknowledged in our send queue, and that is no delivery. The frame is
// far smaller than the loopback send buffer, so all of it is handed to the system at once.
TEST_F(Acknowledged, AServerThatTakesOnlyPartIsCaughtByTheWriteTimeout)
{
    std::promise<void> done;
    auto finished = done.get_future();
    TcpPeer server(
        [&](int) {
            finished.wait_for(20s); // holds the connection, never reads
        },
        1); // the smallest receive buffer the kernel allows: about a kilobyte of window
    setenv("BETABRITE_SIGN_LINE", server.address().c_str(), 1);
    const Bytes frame = frames::textOfLength(8192);

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), 0.0f);
    done.set_value();
    server.join();
    const std::string text = output.text();
    EXPECT_EQ(text.rfind("betabriteusb: the serial server at " + server.address()
                      + " did not acknowledge the data within 300 ms (",
                  0),
        0u)
        << text;
    EXPECT_NE(text.find(" of 8192 bytes not confirmed)\n"), std::string::npos) << text;
}

// An RFC 2217 server that asks for an option without end during the set-up and never reads: the
// open fails by the timeout, and the line says it was our answers to its asking that did not go.
TEST_F(Acknowledged, AServerThatStopsReadingDuringTheSetUpIsNotSaidToRefuseData)
{
    // IAC DO TERMINAL-TYPE, 24 MiB of it: our answers are as many bytes, more than the largest
    // send buffer the system gives a connection (4 MiB here) and the server's small window.
    std::string says;
    for (int i = 0; i < (1 << 23); ++i)
        says += "\xFF\xFD\x18";
    std::promise<void> done;
    auto finished = done.get_future();
    TcpPeer server(
        [&](int connection) {
            std::size_t sent = 0;
            const auto deadline = Clock::now() + 10s;
            while (
                sent < says.size() && Clock::now() < deadline && finished.wait_for(0s) != std::future_status::ready) {
                pollfd room{connection, POLLOUT, 0};
                if (poll(&room, 1, 10) <= 0)
                    continue;
                const ssize_t n
                    = ::send(connection, says.data() + sent, says.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    break;
            }
            finished.wait_for(20s); // holds the connection, never reads
        },
        1);
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);
    // Time for the library to read that much, however loaded the machine.
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "5000", 1);

    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    done.set_value();
    server.join();
    const std::string text = output.text();
    EXPECT_EQ(text.rfind("betabriteusb: the serial server at " + address
                      + " did not take our Telnet negotiation within 5000 ms (",
                  0),
        0u)
        << text;
    EXPECT_NE(text.find(" bytes sent); it stopped reading\n"), std::string::npos) << text;
}

// An RFC 2217 server that asks for an option over and over, then confirms the line and stops
// reading: our answers to its asking fill its window ahead of the frame. The reason line counts
// the frame's own bytes, and names what waits ahead of them as ours, not as the caller's data.
TEST_F(Acknowledged, AServerThatStoppedReadingIsToldApartFromOurNegotiation)
{
    // IAC DO TERMINAL-TYPE 2000 times, IAC DO COM-PORT, then each of 9600 baud, 7 bits, even
    // parity and 1 stop bit confirmed (RFC 854, 2217).
    std::string says;
    for (int i = 0; i < 2000; ++i)
        says += "\xFF\xFD\x18";
    static constexpr char confirmed[] = "\xFF\xFD\x2C"
                                        "\xFF\xFA\x2C\x65\x00\x00\x25\x80\xFF\xF0"
                                        "\xFF\xFA\x2C\x66\x07\xFF\xF0"
                                        "\xFF\xFA\x2C\x67\x03\xFF\xF0"
                                        "\xFF\xFA\x2C\x68\x01\xFF\xF0";
    says.append(confirmed, sizeof confirmed - 1);
    std::promise<void> done;
    auto finished = done.get_future();
    TcpPeer server(
        [&](int connection) {
            std::size_t sent = 0;
            const auto deadline = Clock::now() + 5s;
            while (sent < says.size() && Clock::now() < deadline) {
                const ssize_t n = ::send(connection, says.data() + sent, says.size() - sent, MSG_NOSIGNAL);
                if (n > 0)
                    sent += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    break;
            }
            finished.wait_for(20s); // holds the connection, never reads
        },
        1);
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);
    const Bytes frame = frames::memoryConfiguration();

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f) << output.text();
    EXPECT_EQ(library_.write(frame), 0.0f);
    done.set_value();
    server.join();
    const std::string text = output.text();
    const std::string start = "betabriteusb: the serial server at " + address
        + " did not acknowledge the data within 300 ms (24 of 24 bytes not confirmed, behind ";
    const std::string end = " bytes of our Telnet negotiation not confirmed either)\n";
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    ASSERT_GT(text.size(), start.size() + end.size()) << text;
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    const std::string count = text.substr(start.size(), text.size() - start.size() - end.size());
    EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_LE(std::stoul("0" + count), 6000u) << "more than all our answers\n" << text;
}

} // namespace
