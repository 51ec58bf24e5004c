#include "faces/com_port_link.h"

#include <algorithm>
#include <utility>

#include "faces/outgoing_bytes.h"
#include "faces/telnet_codes.h"
#include "faces/telnet_output.h"

namespace signemu {
namespace {

// What one turn hands on when the line is not paced: escaped, it still fits the wire's queue.
constexpr std::size_t unpacedTurn = 64 * 1024;
// What a paced server takes in at once: a few seconds of a fast line.
constexpr std::size_t pacedBuffer = 4096;

} // namespace

ComPortLink::ComPortLink(const SerialLine& signLine, Log log)
    : sign_(signLine), log_(std::move(log)), port_(signLine), pace_(signLine.characterTime(), signLine.paced),
      reported_(port_.line())
{
}

std::size_t ComPortLink::readAllowance() const { return pace_.paced() ? pacedBuffer : unpacedTurn; }

void ComPortLink::fromClient(std::string_view bytes, std::string& replies)
{
    if (dataTaken_ == data_.size()) {
        data_.clear();
        dataTaken_ = 0;
    }
    const std::size_t before = data_.size();
    replies_ = &replies;
    reader_.feed(bytes, data_, *this);
    replies_ = nullptr;
    // The settings are looked at as data arrives, as the serial face looks at its line.
    if (data_.size() != before)
        compareWithSign();
}

void ComPortLink::takeDueData(std::string& data)
{
    if (!dataDue(Clock::now()))
        return;
    const std::size_t count = std::min(dataWaiting(), pace_.allowance(unpacedTurn));
    data.append(data_, dataTaken_, count);
    dataTaken_ += count;
    pace_.carriedIn(count);
}

int ComPortLink::msUntilFree(int longest) const
{
    // Data waiting on a line already free (a slow turn outlasted its characters) is due now:
    // a sleep would be a pause inside the client's frame that the client never made.
    if (dataDue(Clock::now()))
        return 0;
    return dataWaiting() > 0 || answersWaiting() > 0 ? pace_.msUntilFree(longest, answersWaiting() > 0) : longest;
}

void ComPortLink::option(unsigned char verb, unsigned char option) { options_.request(verb, option, *replies_); }

bool ComPortLink::binaryFromPeer() const { return options_.clientDoes(telnet::binary); }

void ComPortLink::subnegotiation(std::string_view bytes, bool cut)
{
    // COM-port commands count only once the client's WILL was agreed to (RFC 855).
    if (cut || bytes.empty() || static_cast<unsigned char>(bytes[0]) != telnet::comPortOption
        || !options_.clientDoes(telnet::comPortOption)) {
        return;
    }
    const ComPortState::Outcome outcome = port_.take(bytes.substr(1));
    if (!outcome.note.empty())
        log_(outcome.note);
    if (outcome.answerCommand) {
        *replies_ += telnetSubnegotiation(
            telnet::comPortOption, std::string(1, static_cast<char>(*outcome.answerCommand)) + outcome.answerValue);
    }
    if (outcome.purgeAnswers) {
        answers_.clear();
        answersSent_ = 0;
    }
    pace_.setCharacterTime(port_.line().characterTime());
}

void ComPortLink::compareWithSign()
{
    const ComPortLine& client = port_.line();
    if (client == reported_)
        return;
    reported_ = client;
    if (client.sameAs(sign_)) {
        log_("rfc2217: the client's settings now match " + sign_.text());
        return;
    }
    log_("rfc2217: settings differ: the client set " + client.text() + "; this sign is set to " + sign_.text()
        + " (on a real line its frames would arrive garbled)");
}

bool ComPortLink::queueAnswers(std::string_view bytes)
{
    if (answersWaiting() + bytes.size() > outgoingLimit)
        return false;
    if (answersSent_ > 0 && answersSent_ >= answers_.size() / 2) {
        answers_.erase(0, answersSent_);
        answersSent_ = 0;
    }
    answers_.append(bytes);
    return true;
}

bool ComPortLink::answersDue(Clock::time_point now) const
{
    return answersWaiting() > 0 && !port_.suspended() && pace_.outFree(now);
}

void ComPortLink::releaseAnswers(std::string& wire)
{
    if (!answersDue(Clock::now()))
        return;
    const std::size_t count = std::min(answersWaiting(), pace_.allowance(unpacedTurn));
    wire += telnetData(std::string_view(answers_).substr(answersSent_, count), options_.serverDoes(telnet::binary));
    answersSent_ += count;
    pace_.carriedOut(count);
    if (answersSent_ == answers_.size()) {
        answers_.clear();
        answersSent_ = 0;
    }
}

} // namespace signemu
