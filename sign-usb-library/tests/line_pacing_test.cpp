// The pauses between transmissions on a line, where a write counts only once its bytes have left
// (see played_port.h): a read-back is a transmission of its own and keeps the gap, a read asked
// again keeps it too, and a write that failed part-way is followed by the same pause as one that
// went whole (the settle time after a memory configuration: the sign may have taken it and reset).
// Only lower bounds are checked, measured where they cannot come out short: a transmission is
// noted when the far end reads it, which is before the library may count it as sent.
#include "line_fixture.h"
#include "line_peers.h"
#include "played_port.h"
#include "sign_frames.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Answer = std::function<std::string(const std::string& request)>;

struct Heard {
    std::string transmission;
    Clock::time_point at; // when the far end read its EOT
};

// The far end of a played port, on a thread of its own: takes every byte as it comes (telling the
// port), notes each transmission, answers the reads among them. At most 30 s.
class TimedFarEnd {
public:
    TimedFarEnd(int master, Answer answer) : master_(master), answer_(std::move(answer))
    {
        thread_ = std::thread([this] { serve(); });
    }
    ~TimedFarEnd() { stop(); }
    TimedFarEnd(const TimedFarEnd&) = delete;
    TimedFarEnd& operator=(const TimedFarEnd&) = delete;

    // Stops reading; what was heard, in order.
    std::vector<Heard> stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return heard_;
    }

private:
    void serve()
    {
        std::string pending;
        const auto limit = Clock::now() + 30s;
        while (!stop_ && Clock::now() < limit) {
            pollfd waiting{master_, POLLIN, 0};
            if (poll(&waiting, 1, 10) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n < 0 && errno == EAGAIN)
                continue;
            if (n <= 0)
                return;
            const auto at = Clock::now();
            played_port::took(static_cast<std::size_t>(n));
            pending.append(buffer, static_cast<std::size_t>(n));
            for (auto end = pending.find('\x04'); end != std::string::npos; end = pending.find('\x04')) {
                heard_.push_back({pending.substr(0, end + 1), at});
                pending.erase(0, end + 1);
                const std::string reply = answer_(heard_.back().transmission);
                if (!reply.empty()
                    && ::write(master_, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
                    return;
            }
        }
    }

    int master_;
    Answer answer_;
    std::atomic<bool> stop_{false};
    std::vector<Heard> heard_;
    std::thread thread_;
};

std::chrono::milliseconds between(const Heard& first, const Heard& second)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(second.at - first.at);
}

// The text frame's file as the sign would give it back: write code, label, everything after.
std::string storedText(const Bytes& frame)
{
    const std::string text = asText(frame);
    return text.substr(10, text.size() - 11);
}

class PlayedLine : public LineFixture {
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        line_.emplace(ttyPath());
        setenv("BETABRITE_SIGN_LINE", line_->path().c_str(), 1);
    }
    void TearDown() override
    {
        played_port::stop();
        LineFixture::TearDown();
        line_.reset();
    }
    // After the open: the library's writes to the line now wait until the far end takes them.
    void playThePort()
    {
        struct stat device {};
        ASSERT_EQ(stat(line_->devicePath().c_str(), &device), 0);
        played_port::play(device.st_rdev);
    }

    std::optional<PseudoTerminal> line_;
};

// Each read-back is a transmission: the read waits the gap after the frame it checks, and the
// next frame waits the gap after the read, as peers found a sign drops what comes closer.
TEST_F(PlayedLine, AReadBackKeepsTheGapBeforeAndAfterIt)
{
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    setenv("BETABRITE_SIGN_GAP_MS", "600", 1);
    const Bytes first = frames::text("FIRST");
    const Bytes second = frames::text("SECOND");

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    playThePort();
    // The sign holds the last text it was sent.
    TimedFarEnd sign(line_->master(), [held = std::string()](const std::string& transmission) mutable {
        if (readRequest(transmission) != "BA") {
            held = transmission;
            return std::string();
        }
        return replyFrame(storedText(asBytes(held)));
    });
    EXPECT_EQ(library_.write(first), static_cast<float>(first.size()));
    EXPECT_EQ(library_.write(second), static_cast<float>(second.size()));
    const std::vector<Heard> heard = sign.stop();
    EXPECT_EQ(output.text(), "");

    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].transmission, asText(first));
    EXPECT_EQ(readRequest(heard[1].transmission), "BA");
    EXPECT_EQ(heard[2].transmission, asText(second));
    EXPECT_EQ(readRequest(heard[3].transmission), "BA");
    EXPECT_GE(between(heard[0], heard[1]), 600ms) << "the read came too soon after the frame";
    EXPECT_GE(between(heard[1], heard[2]), 600ms) << "the next frame came too soon after the read";
    EXPECT_GE(between(heard[2], heard[3]), 600ms) << "the read came too soon after the frame";
}

// A configuration's read is asked again every second until the resetting sign answers; each time
// it is a new transmission, so a gap longer than that second holds it back.
TEST_F(PlayedLine, AReadAskedAgainKeepsTheGap)
{
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    setenv("BETABRITE_SIGN_GAP_MS", "1500", 1);
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "6000", 1);
    int asked = 0;

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    playThePort();
    TimedFarEnd sign(line_->master(), [&](const std::string& transmission) {
        if (readRequest(transmission) != "F$")
            return std::string();
        return ++asked == 1 ? std::string() : replyFrame("E$AAU07D0FFFF"); // deaf to the first
    });
    const Bytes frame = frames::memoryConfiguration();
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    const std::vector<Heard> heard = sign.stop();
    EXPECT_EQ(output.text(), "");

    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(readRequest(heard[1].transmission), "F$");
    EXPECT_EQ(readRequest(heard[2].transmission), "F$");
    EXPECT_GE(between(heard[1], heard[2]), 1500ms) << "the read was asked again within the gap";
}

struct FailedWrite {
    std::string name;
    Bytes frame;
    const char* gapMs;
    const char* settleMs;
    std::chrono::milliseconds pause; // what must pass after the failed write before the next
    friend void PrintTo(const FailedWrite& c, std::ostream* out) { *out << c.name; }
};

class AfterAFailedWrite : public PlayedLine, public testing::WithParamInterface<FailedWrite> {};

// The port took the frame and never sent it within the time; whatever of it reached the sign,
// the next frame keeps the pause: the gap, or the settle time after a memory configuration.
TEST_P(AfterAFailedWrite, TheNextFrameKeepsThePause)
{
    setenv("BETABRITE_SIGN_GAP_MS", GetParam().gapMs, 1);
    setenv("BETABRITE_SIGN_SETTLE_MS", GetParam().settleMs, 1);
    const Bytes& failing = GetParam().frame;
    const Bytes next = frames::text("NEXT");

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    playThePort();
    const auto started = Clock::now();
    EXPECT_EQ(library_.write(failing), 0.0f); // nobody takes the bytes yet
    TimedFarEnd sign(line_->master(), [](const std::string&) { return std::string(); });
    EXPECT_EQ(library_.write(next), static_cast<float>(next.size()));
    const std::vector<Heard> heard = sign.stop();

    const std::string size = std::to_string(failing.size());
    EXPECT_EQ(output.text(),
        "betabriteusb: the serial line " + line_->path() + " did not finish sending within 300 ms (" + size + " of "
            + size + " bytes still queued, dropped)\n");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].transmission, asText(next));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(heard[1].at - started), 300ms + GetParam().pause)
        << "the next frame did not wait out the write's time and the pause after it";
}

INSTANTIATE_TEST_SUITE_P(Serial, AfterAFailedWrite,
    testing::Values(FailedWrite{"Text", frames::text("LOST"), "800", "0", 800ms},
        FailedWrite{"MemoryConfiguration", frames::memoryConfiguration(), "0", "1500", 1500ms}),
    [](const auto& info) { return info.param.name; });

} // namespace
