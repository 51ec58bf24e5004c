#include "transports/rfc2217_link.h"

#include "common/reason.h"
#include "transports/tcp_link.h"
#include "transports/telnet_com_port.h"

namespace betabrite {
namespace {

// Telnet over the TCP link: data escaped on the way out, negotiation answered and taken out
// on the way in.
class Rfc2217Link final : public Link {
public:
    Rfc2217Link(std::unique_ptr<Link> tcp, const LineSettings& line) : tcp_(std::move(tcp)), reader_(line) {}

    // Opens the negotiation and waits for the server to confirm the line; false when it did not.
    bool setUp(const Settings& settings);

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
        std::string ignored;
        while (readSome(ignored, Clock::now()) == Heard::data && ignored.size() < (1u << 20)) {}
    }

private:
    // Reads what came, answers the negotiation in it and hands on its data (maybe none).
    Heard pump(std::string& data, Clock::time_point deadline);

    std::unique_ptr<Link> tcp_;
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
        if (tcp_->write(wire, replies.size()) != replies.size())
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

bool Rfc2217Link::setUp(const Settings& settings)
{
    const std::string name = settings.line->text;
    const std::string opening = comPortOpening(settings.lineSettings);
    if (tcp_->write(reinterpret_cast<const unsigned char*>(opening.data()), opening.size()) != opening.size())
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(settings.timeoutMs);
    std::string ignored; // data before the line is set is not the sign's answer to anything of ours
    while (!reader_.lineConfirmed() && !reader_.comPortRefused()) {
        const Heard heard = pump(ignored, deadline);
        if (heard == Heard::failed)
            return false;
        if (heard == Heard::nothing && Clock::now() >= deadline) {
            tellReason("the serial server at " + name + " did not confirm the line settings "
                + settings.lineSettings.text() + " within " + std::to_string(settings.timeoutMs)
                + " ms (does it speak RFC 2217? else use socket://)");
            return false;
        }
    }
    if (reader_.comPortRefused()) {
        tellReason("the serial server at " + name
            + " does not take COM-port control (RFC 2217); set its line there and use socket://" + settings.line->host
            + ":PORT");
        return false;
    }
    if (!reader_.settingRefused().empty()) {
        tellReason("the serial server at " + name + " did not take the line settings " + settings.lineSettings.text()
            + ": it answered another " + reader_.settingRefused());
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Link> connectRfc2217(const Settings& settings)
{
    auto tcp = connectTcp(settings);
    if (!tcp)
        return nullptr;
    auto link = std::make_unique<Rfc2217Link>(std::move(tcp), settings.lineSettings);
    if (!link->setUp(settings))
        return nullptr;
    return link;
}

} // namespace betabrite
