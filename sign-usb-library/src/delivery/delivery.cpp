#include "delivery/delivery.h"

#include "common/reason.h"
#include "delivery/frame_packets.h"
#include "delivery/reply_reader.h"

#include <cstdio>

namespace betabrite {
namespace {

// How often a read goes out again after a memory configuration: the sign ignores reads while it
// resets (about 5 s after a clear on one measured sign), so a read may be lost without an answer.
constexpr auto askAgainEvery = std::chrono::seconds(1);
// More answers to one read than a line has signs (a multi-drop line carries 32) is no line of
// signs; keeping them all would let a peer fill memory.
constexpr std::size_t mostAnswers = 64;

std::optional<LineSettings> sevenBitLine(const Settings& settings)
{
    if (!settings.line || settings.lineSettings.dataBits != 7)
        return std::nullopt;
    // A raw TCP server's line is whatever it was set to there; only a setting given says it is 7-bit.
    if (settings.line->kind == LineAddress::Kind::socket && !settings.lineSettingsGiven)
        return std::nullopt;
    return settings.lineSettings;
}

} // namespace

Delivery::Delivery(std::unique_ptr<Link> link, const Settings& settings)
    : link_(std::move(link)),
      pacing_(std::chrono::milliseconds(settings.gapMs), std::chrono::milliseconds(settings.settleMs)),
      verify_(settings.verify), keepConfiguration_(settings.keepConfiguration), timeoutMs_(settings.timeoutMs),
      sevenBitLine_(sevenBitLine(settings))
{
}

bool Delivery::fitsTheLine(const unsigned char* bytes, std::size_t length) const
{
    if (!sevenBitLine_)
        return true;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] > 0x7F) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", bytes[i]);
            tellReason(std::string("the frame holds byte ") + byte + " at offset " + std::to_string(i)
                + ", which a 7-bit line (" + sevenBitLine_->text()
                + ") cannot carry; nothing sent (set BETABRITE_SIGN_LINE_SETTINGS="
                + std::to_string(sevenBitLine_->baud) + ",8N1 if the sign accepts it)");
            return false;
        }
    }
    return true;
}

std::size_t Delivery::write(const unsigned char* bytes, std::size_t length)
{
    if (!fitsTheLine(bytes, length))
        return 0;
    // Kept, the frame is not sent at all: no reset, no blank display, no settle pause.
    if (alreadyHeld(bytes, length))
        return length;
    // The pause is part of the call, so a caller's "a call runs to its end" rule covers it.
    pacing_.waitForTurn();
    const std::size_t sent = link_->write(bytes, length);
    pacing_.transmissionEnded(holdsMemoryConfiguration(bytes, length));
    // Part of a frame is no frame: the sign drops it, so the caller must not count it as sent.
    if (sent != length)
        return 0;
    if (!verify_ || !link_->answersReads())
        return length;
    const auto frame = parseFrame(bytes, length);
    if (!frame)
        return length; // nothing the sign would store, so nothing to read back
    for (const ReadBack& readBack : readBacksFor(*frame)) {
        if (!confirmed(readBack))
            return 0;
    }
    return length;
}

bool Delivery::ask(const ReadBack& readBack)
{
    pacing_.waitForTurn();
    const auto* request = reinterpret_cast<const unsigned char*>(readBack.request.data());
    const bool sent = link_->write(request, readBack.request.size()) == readBack.request.size();
    pacing_.transmissionEnded(false);
    return sent;
}

bool Delivery::alreadyHeld(const unsigned char* bytes, std::size_t length)
{
    if (!keepConfiguration_)
        return false;
    // Only a transmission that is one memory configuration and nothing else; a bare E$ clears the
    // sign on purpose and always goes.
    const auto frame = parseFrame(bytes, length);
    if (!frame || frame->end != length || frame->packets.size() != 1)
        return false;
    const Packet& packet = frame->packets.front();
    if (packet.command != 'E' || packet.body.size() < 2 || packet.body.front() != '$')
        return false;
    const ReadBack table = readBacksFor(*frame).front();
    // A line may hold several signs, each answering the read: one that lacks the table, or an
    // answer that came garbled or cut off, means the frame must go.
    const Answer answer = answerTo(table, true);
    if (answer.kind != Answer::Kind::reply || answer.unsure)
        return false;
    for (const Reply& each : answer.replies) {
        if (each.checksum != Reply::Checksum::right || !difference(table, each.payload).empty())
            return false;
    }
    return true;
}

bool Delivery::confirmed(const ReadBack& readBack)
{
    const Answer answer = answerTo(readBack);
    switch (answer.kind) {
    case Answer::Kind::reply:
        break;
    case Answer::Kind::failed:
        return false;
    case Answer::Kind::overlong:
        tellReason("the sign's answer to the read-back of " + readBack.what + " runs past "
            + std::to_string(ReplyReader::largestReply) + " bytes without ending; delivery not confirmed");
        return false;
    case Answer::Kind::none:
        tellReason("the sign did not answer the read-back of " + readBack.what + " within " + std::to_string(timeoutMs_)
            + " ms; delivery not confirmed"
            + (answer.otherAnswer.empty()
                    ? ""
                    : " (it answered a read of '" + escapeBytes(answer.otherAnswer) + "' instead)"));
        return false;
    }
    const Reply& reply = answer.replies.front();
    if (reply.checksum != Reply::Checksum::right) {
        tellReason("the sign's answer to the read-back of " + readBack.what
            + (reply.checksum == Reply::Checksum::wrong ? " has a wrong checksum" : " has no checksum"));
        return false;
    }
    const std::string why = difference(readBack, reply.payload);
    if (!why.empty())
        tellReason("the sign's read-back of " + readBack.what + " differs from what was written: " + why);
    return why.empty();
}

Delivery::Answer Delivery::answerTo(const ReadBack& readBack, bool everyAnswer)
{
    // Waits out the settle time first: a sign resetting after a configuration does not answer.
    pacing_.waitForTurn();
    link_->discardInput();
    const auto deadline = Link::Clock::now() + std::chrono::milliseconds(timeoutMs_);
    ReplyReader replies;
    Answer answer;
    while (Link::Clock::now() < deadline && answer.kind != Answer::Kind::reply) {
        if (!ask(readBack))
            return Answer{Answer::Kind::failed, {}, false, {}};
        // The read's window: until it is asked again, or the timeout.
        const auto window = readBack.configuration ? std::min(deadline, Link::Clock::now() + askAgainEvery) : deadline;
        while (Link::Clock::now() < window) {
            std::string heard;
            if (link_->readSome(heard, window) == Link::Heard::failed)
                return Answer{Answer::Kind::failed, {}, false, {}};
            replies.add(heard);
            if (replies.overlong())
                return Answer{Answer::Kind::overlong, {}, false, {}};
            while (auto reply = replies.next()) {
                if (!answersFrom(readBack, reply->address))
                    continue; // another sign on the same line
                if (!reply->payload.starts_with(readBack.answerOf)) {
                    answer.otherAnswer = reply->payload.substr(0, 2);
                    continue;
                }
                answer.kind = Answer::Kind::reply;
                answer.unsure = answer.replies.size() == mostAnswers;
                if (answer.unsure)
                    return answer;
                answer.replies.push_back(std::move(*reply));
            }
            if (answer.kind == Answer::Kind::reply && !everyAnswer)
                return answer;
        }
        answer.unsure = replies.partway();
    }
    return answer;
}

} // namespace betabrite
