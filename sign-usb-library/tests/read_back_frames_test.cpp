// With verify on, which frames are read back and how: a text write (A) by B, a string write (G)
// by H, a memory configuration (E$) by F$, each with the frame's own type code and address, every
// packet of a nested frame, checksummed packets too; other special functions are not read. An
// answer that was waiting before the read is no answer to it, and a line that breaks while the
// library waits ends the read-back with one line.
#include "line_fixture.h"
#include "line_peers.h"
#include "sign_frames.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A read as the library sends it: five NULs, SOH, the frame's type code and address, STX, the
// read command and what it reads, EOT.
std::string readOf(const std::string& what, const std::string& header = "Z00")
{
    return std::string(5, '\0') + "\x01" + header + "\x02" + what + "\x04";
}

struct ChoiceCase {
    std::string name;
    Bytes frame;
    std::vector<std::string> reads;              // every read the sign is sent, in order
    std::map<std::string, std::string> holdings; // what the sign answers to each read: write code, label, data
    friend void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }
};

class ReadBackChoice : public LineFixture, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(ReadBackChoice, EachStoredPacketIsReadBackByItsOwnRead)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    std::vector<std::string> reads;
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            const std::string request = readRequest(transmission);
            if (request.empty())
                return std::string();
            reads.push_back(transmission);
            const auto held = GetParam().holdings.find(request);
            return held == GetParam().holdings.end() ? std::string() : replyFrame(held->second);
        });
    });

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    const Bytes& frame = GetParam().frame;
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    EXPECT_EQ(reads, GetParam().reads);
    EXPECT_EQ(output.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Frames, ReadBackChoice,
    testing::Values(ChoiceCase{"TextFile",
                        transmission("\x02"
                                     "AAHELLO"),
                        {readOf("BA")}, {{"BA", "AAHELLO"}}},
        ChoiceCase{"StringFile",
            transmission("\x02"
                         "GB1234"),
            {readOf("HB")}, {{"HB", "GB1234"}}},
        ChoiceCase{"MemoryConfiguration", frames::memoryConfiguration(), {readOf("F$")}, {{"F$", "E$AAU07D0FFFF"}}},
        ChoiceCase{"TimeOfDayIsNotRead",
            transmission("\x02"
                         "E 1230"),
            {}, {}},
        ChoiceCase{"NestedTextAndString",
            transmission("\x02"
                         "AAHI\x03\x02"
                         "GB12\x03"),
            {readOf("BA"), readOf("HB")}, {{"BA", "AAHI"}, {"HB", "GB12"}}},
        // The protocol reference's example packet with its checksum, 0x02C9.
        ChoiceCase{"Checksummed",
            transmission("\x02"
                         "AA\x1B&b\x1C"
                         "CTEST\x03"
                         "02C9"),
            {readOf("BA")},
            {{"BA",
                "AA\x1B&b\x1C"
                "CTEST"}}},
        ChoiceCase{"BetaBriteTypeCode",
            transmission("\x02"
                         "AAHI",
                "^00"),
            {readOf("BA", "^00")}, {{"BA", "AAHI"}}}),
    [](const auto& info) { return info.param.name; });

class ReadBackAnswer : public LineFixture {};

// The sign's answer to an earlier read (or one a busy line delivered late) waits in the line when
// the next frame is written: it must not be taken for the answer to that frame's read.
TEST_F(ReadBackAnswer, AnAnswerWaitingBeforeTheReadIsThrownAway)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    const Bytes frame = transmission("\x02"
                                     "AANEW");

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    const std::string old = replyFrame("AAOLD");
    ASSERT_EQ(::write(line.master(), old.data(), old.size()), static_cast<ssize_t>(old.size()));
    std::thread sign([&] {
        answerTransmissions(line.master(), [](const std::string& transmission) {
            return readRequest(transmission) == "BA" ? replyFrame("AANEW") : std::string();
        });
    });
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    EXPECT_EQ(output.text(), "");
}

struct BrokenCase {
    std::string name;
    bool network;
    std::string reason; // LINE stands for the line as the user named it
    friend void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }
};

class LineBreaksDuringTheReadBack : public LineFixture, public testing::WithParamInterface<BrokenCase> {};

// Reads from `fd` until a read request has come whole; false when the line ended first.
bool untilARead(int fd)
{
    std::string pending;
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 10000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\x04'); end != std::string::npos; end = pending.find('\x04')) {
            if (!readRequest(pending.substr(0, end + 1)).empty())
                return true;
            pending.erase(0, end + 1);
        }
    }
}

// Whether thread `thread` of this program waits in poll, as the library does for the sign's
// answer (its other waits sleep); up to ten seconds.
bool waitsInPoll(pid_t thread)
{
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream syscall(path);
        long number = -1;
        syscall >> number;
        if (number == SYS_poll || number == SYS_ppoll)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The far end goes away once it has the read: the write fails at once, said once, not again and
// again until the timeout and then once more as an answer that never came.
TEST_P(LineBreaksDuringTheReadBack, TheWriteFailsWithOneLine)
{
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "1000", 1);
    std::optional<PseudoTerminal> line;
    std::optional<TcpPeer> server;
    std::thread far;
    std::string name;
    if (GetParam().network) {
        server.emplace([](int connection) { untilARead(connection); }); // then closes the connection
        name = server->address();
    } else {
        line.emplace(ttyPath());
        name = line->path();
        // Hangs up once the library waits for the answer: earlier, the line would break while the
        // read still goes out, which is another failure (and is said as one).
        far = std::thread([&, caller = gettid()] {
            if (untilARead(line->master()) && waitsInPoll(caller))
                line->hangUp();
        });
    }
    setenv("BETABRITE_SIGN_LINE", name.c_str(), 1);
    const Bytes frame = frames::text("GONE");

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), 0.0f);
    library_.close();
    if (far.joinable())
        far.join();
    std::string reason = GetParam().reason;
    reason.replace(reason.find("LINE"), 4, name);
    EXPECT_EQ(output.text(), "betabriteusb: " + reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, LineBreaksDuringTheReadBack,
    testing::Values(BrokenCase{"Serial", false, "the serial line LINE hung up while waiting for its answer"},
        BrokenCase{"Network", true,
            "the serial server at LINE closed the connection while we waited for the sign's "
            "answer"}),
    [](const auto& info) { return info.param.name; });

class KeptConfigurationAndMore : public LineFixture {};

// Keeping a held table skips a transmission that is that table and nothing else: a write that
// carries another transmission after it goes whole, read or no read.
TEST_F(KeptConfigurationAndMore, AConfigurationFollowedByAnotherTransmissionIsSentWhole)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "1", 1);
    std::vector<std::string> heard;
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            heard.push_back(transmission);
            return readRequest(transmission) == "F$" ? replyFrame("E$AAU07D0FFFF") : std::string();
        });
    });
    const Bytes configuration = frames::memoryConfiguration();
    const Bytes text = frames::text("AFTER");
    Bytes both = configuration;
    both.insert(both.end(), text.begin(), text.end());

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(both), static_cast<float>(both.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    EXPECT_EQ(heard, (std::vector<std::string>{asText(configuration), asText(text)}));
    EXPECT_EQ(output.text(), "");
}

} // namespace
