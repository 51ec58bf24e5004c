// The RFC 2217 set-up, and a verified write after it, against a server that always has more to
// say. Its connection is scripted here: on this machine no real peer outruns the library's reads
// for long (over loopback the reader drains faster than the writer fills, so a pass that hears
// nothing comes soon), yet a slower machine, or the library under Wine, met exactly such a server
// and never gave up.
#include "delivery/delivery.h"
#include "stderr_capture.h"
#include "transports/rfc2217_link.h"
#include "transports/tcp_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using Clock = betabrite::Link::Clock;
constexpr unsigned timeoutMs = 300;
// How long past its deadline the set-up may still be reading before the script gives up on it.
constexpr auto patience = std::chrono::seconds(3);

struct Script {
    std::string opening;              // what the first read hands over, if anything
    std::string refrain;              // what every other read hands over
    Clock::time_point deadline;       // the open's, as the set-up was given it (or the test's own)
    bool heldPastTheDeadline = false; // still reading `patience` after it
};

Script script;

// Every read finds something at once; nothing the client sends is refused.
class TalkingConnection final : public betabrite::TcpConnection {
public:
    std::size_t write(const unsigned char*, std::size_t length) override { return length; }
    bool sendBefore(const unsigned char*, std::size_t, Clock::time_point) override { return true; }
    bool answersReads() const override { return true; }
    Heard readSome(std::string& into, Clock::time_point) override
    {
        if (Clock::now() > script.deadline + patience) {
            script.heldPastTheDeadline = true;
            return Heard::failed;
        }
        into += script.opening.empty() ? script.refrain : script.opening;
        script.opening.clear();
        return Heard::data;
    }
};

} // namespace

namespace betabrite {

// The set-up's only way to a server: this test's script.
std::unique_ptr<TcpConnection> connectTcpBefore(const Settings&, Link::Clock::time_point deadline)
{
    script.deadline = deadline;
    return std::make_unique<TalkingConnection>();
}

} // namespace betabrite

namespace {

struct Talk {
    std::string name;
    std::string refrain;
    friend void PrintTo(const Talk& c, std::ostream* out) { *out << c.name; }
};

class AlwaysTalkingServer : public testing::TestWithParam<Talk> {};

TEST_P(AlwaysTalkingServer, SetUpGivesUpAtTheDeadline)
{
    betabrite::Settings settings;
    settings.timeoutMs = timeoutMs;
    settings.line = betabrite::LineAddress{
        betabrite::LineAddress::Kind::rfc2217, "", "sign.example.net", 2217, "rfc2217://sign.example.net:2217"};
    script = Script{};
    for (int i = 0; i < 512; ++i)
        script.refrain += GetParam().refrain;

    StderrCapture output;
    EXPECT_EQ(betabrite::connectRfc2217(settings), nullptr);
    EXPECT_FALSE(script.heldPastTheDeadline) << "still reading 3 s after the open's deadline";
    EXPECT_EQ(output.text(),
        "betabriteusb: the serial server at rfc2217://sign.example.net:2217 did not confirm the line settings "
        "9600,7E1 within 300 ms (does it speak RFC 2217? else use socket://)\n");
}

INSTANTIATE_TEST_SUITE_P(Rfc2217, AlwaysTalkingServer,
    testing::Values(Talk{"Negotiates", "\xFF\xFB\x01\xFF\xFD\x18"}, // IAC WILL ECHO, IAC DO TTYPE
        Talk{"NoOperations", "\xFF\xF1"},                           // IAC NOP
        Talk{"Data", "DDDDDDDD"}),
    [](const auto& info) { return info.param.name; });

// The server's yes to 9600,7E1: IAC DO COM-PORT, then each setting's answer (RFC 2217: command
// n + 100 with the value taken) between IAC SB 44 and IAC SE.
const std::string confirms9600SevenEvenOne("\xFF\xFD\x2C"
                                           "\xFF\xFA\x2C\x65\x00\x00\x25\x80\xFF\xF0"
                                           "\xFF\xFA\x2C\x66\x07\xFF\xF0"
                                           "\xFF\xFA\x2C\x67\x03\xFF\xF0"
                                           "\xFF\xFA\x2C\x68\x01\xFF\xF0",
    34);

class ConfirmedThenTalkingServer : public testing::TestWithParam<Talk> {};

// Once the line is set, a server that only ever negotiates (never a data byte, so never the
// sign's answer) cannot hold a verified write: the read-back gives up at its timeout.
TEST_P(ConfirmedThenTalkingServer, AVerifiedWriteGivesUpAtTheTimeout)
{
    betabrite::Settings settings;
    settings.timeoutMs = timeoutMs;
    settings.gapMs = 0;
    settings.settleMs = 0;
    settings.verify = true;
    settings.line = betabrite::LineAddress{
        betabrite::LineAddress::Kind::rfc2217, "", "sign.example.net", 2217, "rfc2217://sign.example.net:2217"};
    script = Script{};
    script.opening = confirms9600SevenEvenOne;
    for (int i = 0; i < 512; ++i)
        script.refrain += GetParam().refrain;

    StderrCapture output;
    auto link = betabrite::connectRfc2217(settings);
    ASSERT_NE(link, nullptr) << output.text();
    betabrite::Delivery delivery(std::move(link), settings);
    const std::string frame = std::string(5, '\0')
        + "\x01Z00\x02"
          "AAHELLO\x04";
    script.deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    EXPECT_EQ(delivery.write(reinterpret_cast<const unsigned char*>(frame.data()), frame.size()), 0u);
    EXPECT_FALSE(script.heldPastTheDeadline) << "still reading 3 s after the read-back's deadline";
    EXPECT_EQ(output.text(),
        "betabriteusb: the sign did not answer the read-back of text file A within 300 ms; delivery not confirmed\n");
}

INSTANTIATE_TEST_SUITE_P(Rfc2217, ConfirmedThenTalkingServer,
    testing::Values(Talk{"Negotiates", "\xFF\xFB\x01\xFF\xFD\x18"}, // IAC WILL ECHO, IAC DO TTYPE
        Talk{"NoOperations", "\xFF\xF1"}),                          // IAC NOP
    [](const auto& info) { return info.param.name; });

} // namespace
