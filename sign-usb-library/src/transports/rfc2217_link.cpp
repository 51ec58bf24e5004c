#include "transports/rfc2217_link.h"

#include "common/reason.h"
#include "transports/tcp_link.h"
#include "transports/telnet_com_port.h"

namespace betabrite {
namespace {

// Reads at most this many times per call when throwing input away, as the plain links do (64 reads).
constexpr int discardRounds = 64;

// Telnet over the TCP link: data escaped on the way out, negotiation answered and taken out
// on the way in.
class Rfc2217Link final : public Link {
public:
    Rfc2217Link(std::unique_ptr<TcpConnection> tcp, const LineSettings& line) : tcp_(std::move(tcp)), reader_(line) {}

    // Opens the negotiation and waits, until `deadline`, for the server to confirm the line; false (told) when
    // it did not.
    bool setUp(const Settings& settings, Clock::time_point deadline);

    std::size_t write(const unsigned char* bytes, std::size_t length) override
    {
        const std::string escaped = escapeTelnetData(std::string_view(reinterpret_cast<const char*>(bytes), length));
        const auto* wire = reinterpret_cast<const unsigned char*>(escaped.data());
        return tcp_->write(wire, escaped.size()) == escaped.size() ? length : 0;
    }
    bool answersReads() const override { return true; }
    Heard readSome(std::string& into, Clock::time_point deadline) override;
    void discardInput() override
    {
        // Bounded, so a peer that never stops talking cannot keep us here; nothing of it is kept.
        for (int round = 0; round < discardRounds; ++round) {
            std::string ignored;
            if (readSome(ignored, Clock::now()) != Heard::data)
                return;
        }
    }

private:
    // Reads what came (one read's worth), answers the negotiation in it by `deadline` and hands on its data
    // (maybe none).
    Heard pump(std::string& data, Clock::time_point deadline);
    void tellWhyNotSet(const Settings& settings) const;

    std::unique_ptr<TcpConnection> tcp_;
    TelnetReader reader_;
};

Link::Heard Rfc2217Link::pump(std::string& data, Clock::time_point deadline)
{
    std::string raw;
    const Heard heard = tcp_->readSome(raw, deadline);
    if (heard != Heard::data)
        return heard;
    std::string replies;
    reader_.feed(raw, data, replies);
    if (!replies.empty()) {
        const auto* wire = reinterpret_cast<const unsigned char*>(replies.data());
        if (!tcp_->sendBefore(wire, replies.size(), deadline))
            return Heard::failed;
    }
    return Heard::data;
}

Link::Heard Rfc2217Link::readSome(std::string& into, Clock::time_point deadline)
{
    const std::size_t before = into.size();
    for (;;) {
        const Heard heard = pump(into, deadline);
        if (heard != Heard::data)
            return heard;
        if (into.size() != before)
            return Heard::data;
        if (Clock::now() >= deadline)
            return Heard::nothing;
    }
}

bool Rfc2217Link::setUp(const Settings& settings, Clock::time_point deadline)
{
    const std::string opening = comPortOpening(settings.lineSettings);
    if (!tcp_->sendBefore(reinterpret_cast<const unsigned char*>(opening.data()), opening.size(), deadline))
        return false;
    while (!reader_.lineConfirmed() && !reader_.comPortRefused()) {
        // Data before the line is set is not the sign's answer to anything of ours: none of it is kept.
        std::string ignored;
        const Heard heard = pump(ignored, deadline);
        if (heard == Heard::failed)
            return false;
        // On every pass, not only when nothing came: a server may talk for ever without confirming.
        if (!reader_.lineConfirmed() && !reader_.comPortRefused() && Clock::now() >= deadline) {
            tellReason("the serial server at " + settings.line->text + " did not confirm the line settings "
                + settings.lineSettings.text() + " within " + std::to_string(settings.timeoutMs)
                + " ms (does it speak RFC 2217? else use socket://)");
            return false;
        }
    }
    if (reader_.comPortRefused() || !reader_.settingRefused().empty()) {
        tellWhyNotSet(settings);
        return false;
    }
    return true;
}

void Rfc2217Link::tellWhyNotSet(const Settings& settings) const
{
    const std::string& name = settings.line->text;
    if (reader_.comPortRefused()) {
        tellReason("the serial server at " + name
            + " does not take COM-port control (RFC 2217); set its line there and use socket://" + settings.line->host
            + ":PORT");
    } else {
        tellReason("the serial server at " + name + " did not take the line settings " + settings.lineSettings.text()
            + ": it answered another " + reader_.settingRefused());
    }
}

} // namespace

std::unique_ptr<Link> connectRfc2217(const Settings& settings)
{
    // One deadline for the whole open: finding the host, connecting and setting the line.
    const auto deadline = Link::Clock::now() + std::chrono::milliseconds(settings.timeoutMs);
    auto tcp = connectTcpBefore(settings, deadline);
    if (!tcp)
        return nullptr;
    auto link = std::make_unique<Rfc2217Link>(std::move(tcp), settings.lineSettings);
    if (!link->setUp(settings, deadline))
        return nullptr;
    return link;
}

} // namespace betabrite
