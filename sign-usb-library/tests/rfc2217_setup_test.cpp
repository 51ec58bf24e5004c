// The RFC 2217 set-up against a server that always has more to say. Its connection is scripted
// here: on this machine no real peer outruns the library's reads for long (over loopback the
// reader drains faster than the writer fills, so a pass that hears nothing comes soon), yet a
// slower machine, or the library under Wine, met exactly such a server and never gave up.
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
    std::string refrain;              // what every read hands over
    Clock::time_point deadline;       // the open's, as the set-up was given it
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
        into += script.refrain;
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

} // namespace
