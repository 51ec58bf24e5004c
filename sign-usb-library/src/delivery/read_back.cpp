#include "delivery/read_back.h"

#include "common/reason.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace betabrite {
namespace {

constexpr std::size_t entrySize = 11; // label, type, lock, size (4), times or colours (4)

std::string requestFor(const FramePackets& frame, char command, const std::string& what)
{
    std::string request(5, '\0');
    request += '\x01';
    request += frame.type;
    request += frame.address;
    request += '\x02';
    request += command;
    request += what;
    request += '\x04';
    return request;
}

std::string hexByte(unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string byteDifference(const std::string& written, const std::string& answer)
{
    const std::size_t common = std::min(written.size(), answer.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (written[i] != answer[i]) {
            return "byte " + std::to_string(i + 1) + " reads back as " + hexByte(static_cast<unsigned char>(answer[i]))
                + " where " + hexByte(static_cast<unsigned char>(written[i])) + " was written";
        }
    }
    return "it reads back " + std::to_string(answer.size()) + " bytes where " + std::to_string(written.size())
        + " were written";
}

// The sign lists its files as they were declared, in upper-case hex, except that the first file
// may be given whatever room is left over, so its size is not compared.
std::string tableDifference(const std::string& written, const std::string& answer)
{
    const std::string wanted = upper(written.substr(2));
    const std::string got = upper(answer.substr(std::min<std::size_t>(2, answer.size())));
    if (wanted.size() % entrySize != 0 || wanted.size() != got.size()) {
        if (wanted == got)
            return "";
        return got.size() % entrySize == 0 && wanted.size() % entrySize == 0
            ? "the sign lists " + std::to_string(got.size() / entrySize) + " files where "
                + std::to_string(wanted.size() / entrySize) + " were configured"
            : byteDifference(wanted, got);
    }
    for (std::size_t at = 0; at < wanted.size(); at += entrySize) {
        std::string mine = wanted.substr(at, entrySize);
        std::string theirs = got.substr(at, entrySize);
        if (at == 0)
            mine.replace(3, 4, theirs.substr(3, 4));
        if (mine != theirs) {
            return "file " + escapeBytes(theirs.substr(0, 1)) + " reads back as '" + escapeBytes(theirs) + "' where '"
                + escapeBytes(wanted.substr(at, entrySize)) + "' was configured";
        }
    }
    return "";
}

} // namespace

std::vector<ReadBack> readBacksFor(const FramePackets& frame)
{
    std::vector<ReadBack> reads;
    for (const Packet& packet : frame.packets) {
        if ((packet.command == 'A' || packet.command == 'G') && !packet.body.empty()) {
            const bool text = packet.command == 'A';
            const std::string label = packet.body.substr(0, 1);
            reads.push_back(ReadBack{std::string(text ? "text" : "string") + " file " + escapeBytes(label),
                requestFor(frame, text ? 'B' : 'H', label), packet.command + label, packet.command + packet.body, false,
                frame.address});
        } else if (packet.command == 'E' && packet.body.starts_with('$')) {
            reads.push_back(ReadBack{
                "the memory configuration", requestFor(frame, 'F', "$"), "E$", "E" + packet.body, true, frame.address});
        }
    }
    return reads;
}

bool answersFrom(const ReadBack& readBack, const std::string& replyAddress)
{
    const bool toEverySign = readBack.address == "00" || readBack.address.find('?') != std::string::npos;
    return toEverySign || replyAddress == "00" || upper(replyAddress) == upper(readBack.address);
}

std::string difference(const ReadBack& readBack, const std::string& answer)
{
    if (readBack.configuration)
        return tableDifference(readBack.written, answer);
    return answer == readBack.written ? "" : byteDifference(readBack.written, answer);
}

} // namespace betabrite
