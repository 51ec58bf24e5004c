// One RFC 2217 client's byte path, in process: the Telnet stream taken apart
// the same however it is cut into reads, subnegotiations bounded whatever a
// client sends, and the sign's answers encoded for the wire.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "faces/com_port_link.h"
#include "telnet_client.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::comPort;
using testing::iac;

constexpr char will = '\xFB', doo = '\xFD', dont = '\xFE';

struct Taken {
    std::string data;
    std::string replies;
    std::vector<std::string> log;
};

SerialLine unpacedSign()
{
    SerialLine line;
    line.paced = false;
    return line;
}

// What the client sends, through the link: the data for the sign to `data`, the answers to `replies`.
void send(ComPortLink& link, std::string_view bytes, std::string& data, std::string& replies)
{
    link.fromClient(bytes, replies);
    while (link.dataDue(ComPortLink::Clock::now()))
        link.takeDueData(data);
}

// Feeds `pieces` one after another to a fresh link.
Taken take(const std::vector<std::string>& pieces)
{
    Taken taken;
    ComPortLink link(unpacedSign(), [&](const std::string& line) { taken.log.push_back(line); });
    for (const std::string& piece : pieces)
        send(link, piece, taken.data, taken.replies);
    return taken;
}

// A client's stream with a bit of everything: its opening and two settings,
// data holding a doubled 0xFF, a NOP, a subnegotiation and a refused option
// between data bytes.
const std::string stream = testing::opening + comPort(1, "\x00\x00\xFF\xFF"s) + "ab\xFF\xFF" + "c\xFF\xF1"s + "d"
    + comPort(2, "\x08") + "e" + iac(will, 1) + "\r\n";
const std::string streamData = "ab\xFF"
                               "cde\r\n"s;
const std::string streamReplies
    = testing::openingAnswered + comPort(101, "\x00\x00\xFF\xFF"s) + comPort(102, "\x08") + iac(dont, 1);

TEST(ComPortLink, TakesTheStreamApartTheSameInAnyPieces)
{
    const Taken whole = take({stream});
    EXPECT_EQ(whole.data, streamData);
    EXPECT_EQ(whole.replies, streamReplies);
    EXPECT_EQ(whole.log,
        (std::vector<std::string>{"rfc2217: the client set the speed to 65535 baud",
            "rfc2217: the client set the data size to 8 bits",
            "rfc2217: settings differ: the client set 65535,8E1; this sign is set to 9600,7E1 (on a real line its "
            "frames would arrive garbled)"}));
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Taken halves = take({stream.substr(0, cut), stream.substr(cut)});
        ASSERT_EQ(halves.data, whole.data);
        ASSERT_EQ(halves.replies, whole.replies);
    }
    std::vector<std::string> bytes;
    for (const char c : stream)
        bytes.emplace_back(1, c);
    const Taken trickled = take(bytes);
    EXPECT_EQ(trickled.data, whole.data);
    EXPECT_EQ(trickled.replies, whole.replies);
}

// However long a subnegotiation runs, it is kept to a few bytes, and one cut
// short is not obeyed; the stream goes on after its IAC SE.
TEST(ComPortLink, AnEndlessSubnegotiationIsBoundedAndIgnored)
{
    const std::string start = iac(will, 44) + "\xFF\xFA\x2C\x01\x00\x00\x4B\x00"s;
    std::vector<std::string> pieces{start};
    for (int i = 0; i < 256; ++i)
        pieces.push_back(std::string(4096, 'x'));
    pieces.push_back("\xFF\xF0"
                     "data"s);
    const Taken taken = take(pieces);
    EXPECT_EQ(taken.data, "data");
    EXPECT_EQ(taken.replies, iac(doo, 44)) << "a subnegotiation cut short is not a setting";
    EXPECT_TRUE(taken.log.empty());
}

// A command where IAC SE belongs ends the subnegotiation unfinished: it is
// dropped and the command counts.
TEST(ComPortLink, ACommandBreaksOffASubnegotiation)
{
    const Taken taken = take({iac(will, 44) + "\xFF\xFA\x2C\x01\x00\x00\x4B\x00"s + iac(will, 1) + "z"});
    EXPECT_EQ(taken.data, "z");
    EXPECT_EQ(taken.replies, iac(doo, 44) + iac(dont, 1));
}

// The sign's answers go out with each 0xFF doubled, and with a CR as CR NUL
// until the client has asked for binary (RFC 854, 856); a purge drops what waits.
TEST(ComPortLink, AnswersAreEncodedForTheWire)
{
    ComPortLink link(unpacedSign(), [](const std::string&) {});
    std::string data;
    std::string replies;
    std::string wire;
    ASSERT_TRUE(link.queueAnswers("a\xFF\r"s));
    link.releaseAnswers(wire);
    EXPECT_EQ(wire, "a\xFF\xFF\r\0"s);
    send(link, iac(doo, 0) + iac(will, 44), data, replies);
    ASSERT_TRUE(link.queueAnswers("a\xFF\r"s));
    wire.clear();
    link.releaseAnswers(wire);
    EXPECT_EQ(wire, "a\xFF\xFF\r"s);
    ASSERT_TRUE(link.queueAnswers("gone"));
    send(link, comPort(12, "\x01"), data, replies);
    wire.clear();
    link.releaseAnswers(wire);
    EXPECT_EQ(wire, "");
    EXPECT_EQ(replies, iac(will, 0) + iac(doo, 44) + comPort(112, "\x01"));
}

// A client that asked the server to hold its data gets none until it resumes.
TEST(ComPortLink, SuspendHoldsTheAnswers)
{
    ComPortLink link(unpacedSign(), [](const std::string&) {});
    std::string data;
    std::string replies;
    send(link, iac(will, 44) + comPort(8, ""), data, replies);
    ASSERT_TRUE(link.queueAnswers("held"));
    EXPECT_FALSE(link.answersDue(ComPortLink::Clock::now()));
    send(link, comPort(9, ""), data, replies);
    EXPECT_TRUE(link.answersDue(ComPortLink::Clock::now()));
    std::string wire;
    link.releaseAnswers(wire);
    EXPECT_EQ(wire, "held");
    EXPECT_EQ(replies, iac(doo, 44));
}

// Paced, the data goes to the sign a turn's worth at a time. Once the line
// has carried a turn's worth, the rest is due at once, even when the loop
// comes late: a sleep then would be a pause inside the client's frame.
TEST(ComPortLink, DataWaitingOnAFreeLineIsDueAtOnce)
{
    ComPortLink link(SerialLine{}, [](const std::string&) {}); // 9600,7E1, paced: 9 characters a 10 ms turn
    std::string replies;
    link.fromClient(std::string(100, 'd'), replies);
    std::string data;
    link.takeDueData(data);
    EXPECT_EQ(data.size(), 9u);
    EXPECT_FALSE(link.wantsInput()) << "more is read only once the line has carried what waits";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(link.msUntilFree(1000), 0);
    link.takeDueData(data);
    EXPECT_EQ(data.size(), 18u);
}

} // namespace
} // namespace signemu
