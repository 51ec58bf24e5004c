// rfc2217://: the line settings as a server decodes them (RFC 2217: SET-BAUDRATE four bytes in
// network byte order, SET-DATASIZE the number of bits, SET-PARITY 1 none, 2 odd, 3 even,
// SET-STOPSIZE 1 one, 2 two), checked against the emulated sign's own decoder, which logs what it
// took; and what the library makes of a server's answers: a setting answered otherwise, or not
// at all, keeps the line closed, and options the server offers or asks for are declined; a peer
// that echoes confirms nothing, and one that hangs up during the set-up ends the open at once.
#include "emulated_sign_fixture.h"
#include "line_fixture.h"
#include "line_peers.h"
#include "sign_frames.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Format {
    std::string name;
    const char* setting;            // BETABRITE_SIGN_LINE_SETTINGS; null: not given (9600,7E1)
    std::string sign;               // the emulated sign's own line, the same format
    std::vector<std::string> taken; // what its log says the client set, in RFC 2217's words
    friend void PrintTo(const Format& c, std::ostream* out) { *out << c.name; }
};

class Rfc2217Settings : public EmulatedSign, public testing::WithParamInterface<Format> {
protected:
    void TearDown() override
    {
        unsetenv("BETABRITE_SIGN_LINE_SETTINGS");
        EmulatedSign::TearDown();
    }
};

std::vector<std::string> takenLines(
    const std::string& baud, const std::string& bits, const std::string& parity, const std::string& stopBits)
{
    return {"rfc2217: the client set the speed to " + baud + " baud\n",
        "rfc2217: the client set the data size to " + bits + " bits\n",
        "rfc2217: the client set the parity to " + parity + "\n",
        "rfc2217: the client set the stop size to " + stopBits + " stop bit(s)\n"};
}

// The server takes each setting as the library meant it: the log names the four values, and the
// frames then arrive on a line that matches the sign's.
TEST_P(Rfc2217Settings, TheServerTakesTheLineAsGiven)
{
    startEmulator({"--tcp", "0", "--rfc2217", "--line-settings", GetParam().sign, "--no-line-pacing"});
    const std::string tcp = tcpLine();
    ASSERT_FALSE(tcp.empty()) << emulatorLog();
    unsetenv("BETABRITE_SIGN_SOCKET");
    setenv("BETABRITE_SIGN_LINE", ("rfc2217://" + tcp.substr(tcp.find("://") + 3)).c_str(), 1);
    if (GetParam().setting)
        setenv("BETABRITE_SIGN_LINE_SETTINGS", GetParam().setting, 1);
    setenv("BETABRITE_SIGN_GAP_MS", "0", 1);
    const auto frame = frames::text("SET");

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f) << output.text();
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    EXPECT_EQ(output.text(), "");
    ASSERT_TRUE(waitForLog("3 bytes: SET\n", 1)) << emulatorLog();
    const std::string log = emulatorLog();
    for (const std::string& line : GetParam().taken)
        EXPECT_EQ(occurrences(log, line), 1u) << line << log;
    EXPECT_EQ(log.find("settings differ"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Formats, Rfc2217Settings,
    testing::Values(Format{"ByDefault", nullptr, "9600,7E1", takenLines("9600", "7", "even", "1")},
        Format{"SevenOddTwo", "4800,7O2", "4800,7O2", takenLines("4800", "7", "odd", "2")},
        Format{"EightNoneOne", "19200,8N1", "19200,8N1", takenLines("19200", "8", "none", "1")},
        Format{"EightEvenTwo", "1200,8E2", "1200,8E2", takenLines("1200", "8", "even", "2")},
        Format{"SevenOddOneFast", "38400,7o1", "38400,7O1", takenLines("38400", "7", "odd", "1")}),
    [](const auto& info) { return info.param.name; });

// RFC 2217 SET-BAUDRATE's value for 9600: four bytes, most significant first.
const std::string baud9600("\0\0\x25\x80", 4);

struct Answering {
    std::string name;
    const char* setting;            // asked for
    std::vector<std::string> keeps; // what the server answers for settings 1 to 4 ("": what is asked)
    unsigned char leavesUnanswered; // a setting it never answers (0: none)
    std::string reason;             // after "the serial server at ADDRESS "
    friend void PrintTo(const Answering& c, std::ostream* out) { *out << c.name; }
};

class Rfc2217Answers : public LineFixture, public testing::WithParamInterface<Answering> {};

// A server that keeps a line of its own (9600,8N1 here), or never confirms one setting: the line
// is not what the frames need, so the open fails and says which setting.
TEST_P(Rfc2217Answers, ALineTheServerDidNotSetKeepsTheOpenShut)
{
    ComPortServer telnet;
    for (std::size_t n = 0; n < GetParam().keeps.size(); ++n)
        telnet.keeps[n + 1] = GetParam().keeps[n];
    telnet.leavesUnanswered = GetParam().leavesUnanswered;
    TcpPeer server([&](int connection) { telnet.serve(connection); });
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);
    if (GetParam().setting)
        setenv("BETABRITE_SIGN_LINE_SETTINGS", GetParam().setting, 1);

    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_EQ(library_.write(frames::text("NOT SET")), 0.0f);
    EXPECT_EQ(output.text(), "betabriteusb: the serial server at " + address + " " + GetParam().reason + "\n");
}

const std::vector<std::string> keeps9600EightNoneOne = {baud9600, "\x08", "\x01", "\x01"};

INSTANTIATE_TEST_SUITE_P(Servers, Rfc2217Answers,
    testing::Values(Answering{"AnotherSpeed", "4800,8N1", keeps9600EightNoneOne, 0,
                        "did not take the line settings 4800,8N1: it answered another speed"},
        Answering{"AnotherDataSize", "9600,7N1", keeps9600EightNoneOne, 0,
            "did not take the line settings 9600,7N1: it answered another data size"},
        Answering{"AnotherParity", "9600,8E1", keeps9600EightNoneOne, 0,
            "did not take the line settings 9600,8E1: it answered another parity"},
        Answering{"AnotherStopSize", "9600,8N2", keeps9600EightNoneOne, 0,
            "did not take the line settings 9600,8N2: it answered another stop size"},
        Answering{"StopSizeNeverConfirmed", nullptr, {}, 4,
            "did not confirm the line settings 9600,7E1 within 300 ms (does it speak RFC 2217? else use socket://)"},
        Answering{"DataSizeNeverConfirmed", nullptr, {}, 2,
            "did not confirm the line settings 9600,7E1 within 300 ms (does it speak RFC 2217? else use socket://)"}),
    [](const auto& info) { return info.param.name; });

class Rfc2217Options : public LineFixture {};

// Telnet (RFC 854): an option the server offers to do (WILL) that we do not want is declined
// with DONT; one it asks us to do (DO) with WONT.
TEST_F(Rfc2217Options, WhatTheServerOffersOrAsksIsDeclined)
{
    ComPortServer telnet;
    // IAC WILL ECHO, IAC DO TERMINAL-TYPE, IAC WILL STATUS
    telnet.opening = std::string("\xFF\xFB\x01\xFF\xFD\x18\xFF\xFB\x05", 9);
    TcpPeer server([&](int connection) { telnet.serve(connection); });
    setenv("BETABRITE_SIGN_LINE", ("rfc2217://127.0.0.1:" + std::to_string(server.port())).c_str(), 1);

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f) << output.text();
    EXPECT_EQ(library_.close(), 1.0f);
    server.join();
    // DONT ECHO, WONT TERMINAL-TYPE, DONT STATUS: each once, in the order asked.
    EXPECT_EQ(telnet.clientReplies, std::string("\xFE\x01\xFC\x18\xFE\x05", 6));
    EXPECT_EQ(output.text(), "");
}

// A peer that gives back what it hears (a looped-back port, a server port in raw mode on an
// echoing line) hands us our own set-commands, 1 to 4, never a server's answers, 101 to 104:
// nothing is confirmed, and the open fails at its timeout.
TEST_F(Rfc2217Options, AnEchoOfOurOwnSettingsConfirmsNothing)
{
    TcpPeer server([](int connection) { echoPieces(connection, std::chrono::milliseconds(0)); });
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);

    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_EQ(library_.write(frames::text("ECHOED")), 0.0f);
    EXPECT_EQ(output.text(),
        "betabriteusb: the serial server at " + address
            + " did not confirm the line settings 9600,7E1 within 300 ms (does it speak RFC 2217? else use "
              "socket://)\n");
}

struct HangUp {
    std::string name;
    bool readsTheOpening;             // takes all the client sent first (else hangs up on accepting)
    std::string says;                 // what it sends before it hangs up
    std::vector<std::string> reasons; // how the line may go on after "the serial server at ADDRESS "
    friend void PrintTo(const HangUp& c, std::ostream* out) { *out << c.name; }
};

// Reads until the client's four settings have come (each ends with IAC SE), or the client goes.
void readTheOpening(int connection)
{
    std::string heard;
    const std::string end("\xFF\xF0", 2);
    for (std::size_t ends = 0; ends < 4;) {
        pollfd waiting{connection, POLLIN, 0};
        char buffer[4096];
        if (poll(&waiting, 1, 10000) <= 0)
            return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        heard.append(buffer, static_cast<std::size_t>(n));
        ends = 0;
        for (auto at = heard.find(end); at != std::string::npos; at = heard.find(end, at + 2))
            ++ends;
    }
}

class Rfc2217HangUp : public LineFixture, public testing::WithParamInterface<HangUp> {};

// The server goes away before it has confirmed the line: the open fails then, not at its
// timeout, with one line; nothing is sent afterwards.
TEST_P(Rfc2217HangUp, TheOpenFailsAtOnceWithOneLine)
{
    const HangUp& hangUp = GetParam();
    TcpPeer server([&](int connection) {
        if (hangUp.readsTheOpening)
            readTheOpening(connection);
        if (!hangUp.says.empty())
            ::send(connection, hangUp.says.data(), hangUp.says.size(), MSG_NOSIGNAL);
    }); // then closes the connection
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);
    // Far longer than any open on the loopback takes: waiting it out would show.
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "10000", 1);

    StderrCapture output;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(library_.write(frames::text("GONE")), 0.0f);
    const std::string text = output.text();
    const std::string start = "betabriteusb: the serial server at " + address + " ";
    bool known = false;
    for (const std::string& reason : hangUp.reasons)
        known = known || text.rfind(start + reason, 0) == 0;
    EXPECT_TRUE(known) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
}

const std::string closedWaiting = "closed the connection while we waited for the sign's answer\n";

INSTANTIATE_TEST_SUITE_P(Servers, Rfc2217HangUp,
    testing::Values(
        // Whether the close or our opening comes first is the system's to decide: either is said.
        HangUp{"OnAccepting", false, "", {closedWaiting, "closed the connection (", "reset the connection"}},
        HangUp{"AfterTheOpening", true, "", {closedWaiting}},
        // IAC DO COM-PORT and the speed confirmed (9600), the rest never.
        HangUp{"AfterConfirmingTheSpeed", true, std::string("\xFF\xFD\x2C\xFF\xFA\x2C\x65\x00\x00\x25\x80\xFF\xF0", 13),
            {closedWaiting}}),
    [](const auto& info) { return info.param.name; });

} // namespace
