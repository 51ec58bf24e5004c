// The TCP face in RFC 2217 mode, against a Telnet client written here from
// the RFCs: what it answers to each negotiation and COM-port command, byte for
// byte; the data it takes out of the Telnet stream and the answers it sends
// back; the pace of the line the client set; and the log of the settings.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "socket_sender.h"
#include "telnet_client.h"
#include "wire/reply_frame.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using testing::comPort;
using testing::doubledIacs;
using testing::EmulatorProcess;
using testing::eventually;
using testing::iac;
using testing::readFile;
using testing::TelnetClient;
using testing::TempFolder;

const std::string head = "\0\0\0\0\0\x01Z00\x02"s;
std::string frame(const std::string& command) { return head + command + "\x04"; }

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += out.empty() ? "" : " ";
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

// The verbs and options by their numbers (RFC 854, 856, 858, 2217).
constexpr char will = '\xFB', wont = '\xFC', doo = '\xFD', dont = '\xFE';
constexpr unsigned char binary = 0, echo = 1, goAhead = 3, terminalType = 24, windowSize = 31, com = 44;
// COM-port commands from the client; the server answers with the number + 100.
constexpr unsigned char signature = 0, baud = 1, dataSize = 2, parity = 3, stopSize = 4, control = 5,
                        notifyLineState = 6, suspend = 8, resume = 9, lineStateMask = 10, modemStateMask = 11,
                        purge = 12;
std::string one(unsigned char value) { return std::string(1, static_cast<char>(value)); }

// The emulated sign with an RFC 2217 TCP face, set to the default 9600,7E1.
class ComPortFace : public ::testing::Test {
protected:
    void start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments{"--headless", "--socket", folder_ / "sign.sock", "--state-json",
            folder_ / "state.json", "--tcp", "0", "--rfc2217"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        emulator_ = std::make_unique<EmulatorProcess>(arguments, folder_ / "out.txt");
        ASSERT_TRUE(emulator_->waitUntilListening()) << emulator_->output();
        port_ = testing::tcpPort(emulator_->output());
        ASSERT_GT(port_, 0) << emulator_->output();
    }
    std::string log() const { return emulator_->output(); }
    std::string state() const { return readFile(folder_ / "state.json"); }

    TempFolder folder_;
    std::unique_ptr<EmulatorProcess> emulator_;
    int port_ = 0;
};

struct Exchange {
    std::string name;
    std::string sent;
    std::string answered; // worked out from the RFCs
};

std::ostream& operator<<(std::ostream& out, const Exchange& e) { return out << e.name; }

const std::string agreed = iac(will, com);
const std::string agreedAnswer = iac(doo, com);

const std::vector<Exchange> exchanges = {
    {"the_librarys_opening_is_taken", testing::opening, testing::openingAnswered},
    {"an_option_already_on_is_not_answered_again",
        iac(will, binary) + iac(will, binary) + iac(doo, goAhead) + iac(doo, goAhead),
        iac(doo, binary) + iac(will, goAhead)},
    {"options_it_does_not_do_are_declined",
        iac(will, echo) + iac(doo, echo) + iac(doo, terminalType) + iac(will, windowSize) + iac(doo, com),
        iac(dont, echo) + iac(wont, echo) + iac(wont, terminalType) + iac(dont, windowSize) + iac(wont, com)},
    {"switching_off_what_is_off_says_nothing", iac(wont, binary) + iac(dont, goAhead) + iac(wont, echo), ""},
    {"switched_on_then_off", iac(will, binary) + iac(wont, binary) + iac(doo, goAhead) + iac(dont, goAhead),
        iac(doo, binary) + iac(dont, binary) + iac(will, goAhead) + iac(wont, goAhead)},
    {"settings_are_confirmed_with_the_values_taken",
        agreed + comPort(baud, "\x00\x00\x4B\x00"s) + comPort(dataSize, "\x08") + comPort(parity, "\x01")
            + comPort(stopSize, "\x02"),
        agreedAnswer + comPort(101, "\x00\x00\x4B\x00"s) + comPort(102, "\x08") + comPort(103, "\x01")
            + comPort(104, "\x02")},
    {"a_value_of_0_asks_for_the_one_held",
        agreed + comPort(baud, "\x00\x00\x00\x00"s) + comPort(dataSize, one(0)) + comPort(parity, one(0))
            + comPort(stopSize, one(0)),
        agreedAnswer + comPort(101, "\x00\x00\x25\x80"s) + comPort(102, "\x07") + comPort(103, "\x03")
            + comPort(104, "\x01")},
    {"values_no_port_has_are_answered_with_the_one_kept",
        agreed + comPort(baud, "\x00\x00\x00\x07"s) + comPort(dataSize, "\x09") + comPort(parity, "\x06")
            + comPort(stopSize, "\x04"),
        agreedAnswer + comPort(101, "\x00\x00\x25\x80"s) + comPort(102, "\x07") + comPort(103, "\x03")
            + comPort(104, "\x01")},
    {"mark_space_five_bits_and_one_and_a_half_stop_bits",
        agreed + comPort(parity, "\x04") + comPort(parity, "\x05") + comPort(dataSize, "\x05")
            + comPort(stopSize, "\x03"),
        agreedAnswer + comPort(103, "\x04") + comPort(103, "\x05") + comPort(102, "\x05") + comPort(104, "\x03")},
    // 65535 baud is 00 00 FF FF: each FF doubled inside the subnegotiation, both ways.
    {"a_0xff_in_a_value_is_doubled_both_ways", agreed + "\xFF\xFA\x2C\x01\x00\x00\xFF\xFF\xFF\xFF\xFF\xF0"s,
        agreedAnswer + "\xFF\xFA\x2C\x65\x00\x00\xFF\xFF\xFF\xFF\xFF\xF0"s},
    {"commands_count_only_while_the_option_is_agreed",
        comPort(baud, "\x00\x00\x4B\x00"s) + agreed + iac(wont, com) + comPort(dataSize, "\x08"),
        agreedAnswer + iac(dont, com)},
    {"control_lines_and_flow_control_are_kept_and_told",
        agreed + comPort(control, one(7)) + comPort(control, one(9)) + comPort(control, one(7))
            + comPort(control, one(0)) + comPort(control, one(3)) + comPort(control, one(0)) + comPort(control, one(4))
            + comPort(control, one(5)) + comPort(control, one(13)) + comPort(control, one(10))
            + comPort(control, one(99)),
        agreedAnswer + comPort(105, one(8)) + comPort(105, one(9)) + comPort(105, one(9)) + comPort(105, one(1))
            + comPort(105, one(3)) + comPort(105, one(3)) + comPort(105, one(6)) + comPort(105, one(5))
            + comPort(105, one(14)) + comPort(105, one(11))},
    {"purge_masks_and_signature",
        agreed + comPort(purge, one(1)) + comPort(purge, one(3)) + comPort(purge, one(0))
            + comPort(lineStateMask, one(0x0F)) + comPort(modemStateMask, one(0xFF)) + comPort(signature, "")
            + comPort(signature, "a client"),
        agreedAnswer + comPort(112, one(1)) + comPort(112, one(3)) + comPort(110, one(0x0F)) + comPort(111, one(0xFF))
            + comPort(100, "sign-emulator (marqueon)")},
    {"what_a_server_only_sends_or_needs_no_answer_is_not_answered",
        agreed + comPort(suspend, "") + comPort(resume, "") + comPort(notifyLineState, one(0x60))
            + comPort(101, "\x00\x00\x25\x80"s) + comPort(baud, "\x25\x80"),
        agreedAnswer},
    {"other_commands_say_nothing", "\xFF\xF1\xFF\xF6\xFF\xF9\xFF\xF3\xFF\xF2\xFF\xF0"s, ""},
};

class ComPortAnswers : public ComPortFace, public ::testing::WithParamInterface<Exchange> {};

TEST_P(ComPortAnswers, AsTheRfcsSay)
{
    start();
    TelnetClient client(port_);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(hex(client.exchange(GetParam().sent)), hex(GetParam().answered));
    EXPECT_FALSE(contains(log(), "stray")) << "commands were taken as data\n" << log();
}

INSTANTIATE_TEST_SUITE_P(
    Rfc2217, ComPortAnswers, ::testing::ValuesIn(exchanges), [](const auto& info) { return info.param.name; });

// The frames in the Telnet stream reach the sign whatever Telnet comes
// between their bytes, 0xFF doubled or not; the answer to a read comes back
// with its 0xFF doubled, after the answers to what was asked before it.
TEST_F(ComPortFace, DataIsTakenOutOfTheStreamAndAnswersDoubleTheirIacs)
{
    start();
    TelnetClient client(port_);
    ASSERT_TRUE(client.connected());
    ASSERT_EQ(hex(client.exchange(testing::opening)), hex(testing::openingAnswered));
    const std::string text = "\x1b b<\xFF>"s;
    const std::string configuration = frame("E$AAU0100FFFF");
    const std::string write = frame("AA" + text);
    // The write with Telnet between its bytes: a NOP, a subnegotiation, a refused option.
    const std::string interrupted = write.substr(0, 8) + "\xFF\xF1"s + write.substr(8, 6) + comPort(control, one(7))
        + write.substr(14, 2) + iac(will, echo) + doubledIacs(write.substr(16));
    ASSERT_EQ(write.substr(16, 1), "\xFF");
    const std::string sent = doubledIacs(configuration) + interrupted + frame("BA");
    const std::string expected = comPort(105, one(8)) + iac(dont, echo) + doubledIacs(replyFrame("AA" + text));
    ASSERT_TRUE(client.send(sent));
    EXPECT_EQ(hex(client.readUntil(expected)), hex(expected));
    EXPECT_TRUE(eventually([&] { return contains(log(), "text file A, middle line, mode hold"); })) << log();
    EXPECT_FALSE(contains(log(), "stray")) << log();
    EXPECT_FALSE(contains(log(), "dropped")) << log();
}

// Outside binary mode (RFC 854) a bare CR travels as CR NUL both ways; the
// NUL is no data.
TEST_F(ComPortFace, WithoutBinaryACarriageReturnTravelsWithANul)
{
    start();
    struct Case {
        std::string name;
        std::string options;
        std::string textSent;
        bool binary;
    };
    const Case cases[] = {
        {"binary", testing::opening, "A\rB", true},
        {"not_binary", iac(will, com), "A\r\0B"s, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TelnetClient client(port_);
        ASSERT_TRUE(client.connected());
        client.exchange(each.options);
        // Stored as "A", CR, "B" either way.
        std::string wire;
        for (const char c : replyFrame("AAA\rB")) {
            wire.push_back(c);
            if (c == '\r' && !each.binary)
                wire.push_back('\0');
        }
        ASSERT_TRUE(client.send(frame("E$AAU0100FFFF") + frame("AA" + each.textSent) + frame("BA")));
        EXPECT_EQ(hex(client.readUntil(wire)), hex(wire));
    }
}

// The client's data reaches the sign, and the answers leave, no faster than
// the line the client set carries them: here 1200 baud 8N1 (8.33 ms a
// character), where the sign's own line is far faster. Load only adds time.
TEST_F(ComPortFace, PacedAtTheSpeedTheClientSet)
{
    start({"--line-settings", "38400,8N1"});
    TelnetClient client(port_);
    ASSERT_TRUE(client.connected());
    const std::string settings = comPort(baud, "\x00\x00\x04\xB0"s) + comPort(dataSize, "\x08")
        + comPort(parity, "\x01") + comPort(stopSize, "\x01");
    const std::string confirmed
        = comPort(101, "\x00\x00\x04\xB0"s) + comPort(102, "\x08") + comPort(103, "\x01") + comPort(104, "\x01");
    ASSERT_EQ(hex(client.exchange(testing::opening + settings)), hex(testing::openingAnswered + confirmed));
    const std::string data = frame("E$AAU0100FFFF") + frame("AA" + std::string(40, 'x')) + frame("BA");
    const std::string answer = replyFrame("AA" + std::string(40, 'x'));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.send(data));
    const std::string back = client.readUntil(answer);
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(hex(back), hex(answer));
    // One character a 10 ms turn at most, the first turn each way free.
    const auto floor = std::chrono::microseconds(8333) * static_cast<long>(data.size() + answer.size() - 2);
    EXPECT_GE(took, floor * 9 / 10) << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                    << " ms for " << data.size() + answer.size() << " characters";
}

// The line the client sets is logged, and compared with the sign's as its
// data arrives, as the serial face does: a difference once, a match again once.
TEST_F(ComPortFace, LogsTheSettingsAndWhetherTheyMatchTheSign)
{
    start({"--line-settings", "9600,7E1", "--no-line-pacing"});
    EXPECT_TRUE(contains(log(), "tcp port: 127.0.0.1:")) << log();
    EXPECT_TRUE(contains(log(), ", rfc2217, 9600,7E1, not paced\n")) << log();
    TelnetClient client(port_);
    ASSERT_TRUE(client.connected());
    const auto set = [](const std::string& speed, char bits, char parityCode, char stops) {
        return comPort(baud, speed) + comPort(dataSize, one(bits)) + comPort(parity, one(parityCode))
            + comPort(stopSize, one(stops));
    };
    client.exchange(testing::opening + set("\x00\x00\x12\xC0"s, 8, 1, 3) + frame("E$AAU0100FFFF") + frame("AAONE"));
    ASSERT_TRUE(eventually([&] { return contains(log(), "ONE"); })) << log();
    client.exchange(set("\x00\x00\x25\x80"s, 7, 3, 1) + frame("AATWO"));
    ASSERT_TRUE(eventually([&] { return contains(log(), "TWO"); })) << log();
    const std::string expected = "rfc2217: the client set the speed to 4800 baud\n"
                                 "rfc2217: the client set the data size to 8 bits\n"
                                 "rfc2217: the client set the parity to none\n"
                                 "rfc2217: the client set the stop size to 1.5 stop bit(s)\n"
                                 "rfc2217: settings differ: the client set 4800,8N1.5; this sign is set to 9600,7E1 "
                                 "(on a real line its frames would arrive garbled)\n";
    EXPECT_TRUE(contains(log(), expected)) << log();
    EXPECT_TRUE(contains(log(),
        "rfc2217: the client set the stop size to 1 stop bit(s)\nrfc2217: the client's settings now match 9600,7E1\n"))
        << log();
    client.exchange(comPort(dataSize, "\x09") + comPort(signature, "tester\x01"));
    EXPECT_TRUE(eventually([&] {
        return contains(log(),
            "rfc2217: the client asked for the data size 9, which a serial port does not have; "
            "kept 7 bits\n");
    })) << log();
    EXPECT_TRUE(contains(log(), "rfc2217: the client signs as \"tester\\x01\"\n")) << log();
}

// Without --rfc2217 the TCP face is a raw serial server: Telnet's bytes are
// data, and 0xFF travels alone.
TEST(TcpFaceWithoutComPortControl, StaysRaw)
{
    TempFolder folder;
    EmulatorProcess emulator({"--headless", "--socket", folder / "sign.sock", "--tcp", "0"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    TelnetClient client(testing::tcpPort(emulator.output()));
    ASSERT_TRUE(client.connected());
    const std::string text = "\x1b b<\xFF>"s;
    ASSERT_TRUE(client.send(testing::opening + frame("E$AAU0100FFFF") + frame("AA" + text) + frame("BA")));
    const std::string answer = replyFrame("AA" + text);
    EXPECT_EQ(hex(client.readUntil(answer)), hex(answer));
    EXPECT_TRUE(contains(emulator.output(), " stray byte(s) outside a frame")) << emulator.output();
}

struct HalfClose {
    std::string name;
    std::vector<std::string> options; // the TCP face's mode and line
    bool telnet;
};

std::ostream& operator<<(std::ostream& out, const HalfClose& c) { return out << c.name; }

class HalfClosingClient : public ::testing::TestWithParam<HalfClose> {};

// A client that sends its frames and a read, then shuts its side for sending, as a script piping
// a file to a network tool does: the answer to the read still comes back, and the face closes the
// connection once it has sent it.
TEST_P(HalfClosingClient, GetsTheAnswerOwedBeforeTheFaceCloses)
{
    TempFolder folder;
    std::vector<std::string> arguments{"--headless", "--socket", folder / "sign.sock", "--tcp", "0"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    EmulatorProcess emulator(arguments, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    TelnetClient client(testing::tcpPort(emulator.output()));
    ASSERT_TRUE(client.connected());
    if (GetParam().telnet) {
        ASSERT_EQ(hex(client.exchange(testing::opening)), hex(testing::openingAnswered));
    }
    const std::string text = "\x1b bHALF\xFF"s;
    const std::string data = frame("E$AAU0100FFFF") + frame("AA" + text) + frame("BA");
    ASSERT_TRUE(client.send(GetParam().telnet ? doubledIacs(data) : data));
    ASSERT_EQ(::shutdown(client.fd(), SHUT_WR), 0);

    const std::string answer = replyFrame("AA" + text);
    const std::string expected = GetParam().telnet ? doubledIacs(answer) : answer;
    EXPECT_EQ(hex(client.readUntil(expected)), hex(expected)) << emulator.output();
    // Then the end of the stream, within a few seconds, with nothing more before it.
    std::string more;
    bool ended = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         !ended && std::chrono::steady_clock::now() < deadline;) {
        pollfd watched{client.fd(), POLLIN, 0};
        if (::poll(&watched, 1, 50) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = ::read(client.fd(), buffer, sizeof buffer);
        ended = count <= 0;
        if (count > 0)
            more.append(buffer, static_cast<std::size_t>(count));
    }
    EXPECT_TRUE(ended) << "the face kept the connection open";
    EXPECT_EQ(hex(more), "");
    EXPECT_TRUE(eventually([&] { return contains(emulator.output(), "connection closed\n"); })) << emulator.output();
}

INSTANTIATE_TEST_SUITE_P(Faces, HalfClosingClient,
    ::testing::Values(HalfClose{"Raw", {}, false}, HalfClose{"ComPortPaced", {"--rfc2217"}, true},
        HalfClose{"ComPortNotPaced", {"--rfc2217", "--no-line-pacing"}, true},
        HalfClose{"ComPortSlowLine", {"--rfc2217", "--line-settings", "1200,8N1"}, true}),
    [](const auto& info) { return info.param.name; });

TEST(ComPortOption, NeedsTheTcpFace)
{
    TempFolder folder;
    EmulatorProcess emulator({"--headless", "--socket", folder / "sign.sock", "--rfc2217"}, folder / "out.txt");
    EXPECT_EQ(emulator.waitForExit(), 2);
    EXPECT_TRUE(contains(emulator.output(),
        "sign-emulator: --rfc2217 is a mode of the TCP face: give --tcp [HOST:]PORT too\n"
        "Try 'sign-emulator --help' for more information.\n"))
        << emulator.output();
}

} // namespace
} // namespace signemu
