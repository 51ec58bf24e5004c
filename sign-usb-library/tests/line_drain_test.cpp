// A write on a line counts only once its bytes have left: on a serial port once the port's output
// queue is empty, over TCP once the server's kernel has acknowledged every byte. Neither may hold
// a write past BETABRITE_SIGN_TIMEOUT_MS.
#include "line_fixture.h"
#include "line_peers.h"
#include "played_port.h"
#include "sign_frames.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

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

} // namespace
