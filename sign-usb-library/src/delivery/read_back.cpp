/*
 * Builds, for each text write, string write and memory configuration in a frame, the read that
 * makes the sign send that data back, then judges each answer. readBacksFor pairs every such write
 * with its read request, the start its answer must have and the payload it must echo. answersFrom
 * filters replies by address. difference compares text and string answers byte for byte, and hands
 * memory configurations to tableDifference with the leading "E$" removed from both sides.
 */
#include "delivery/read_back.h"

#include "common/reason.h"
#include "delivery/memory_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace betabrite {
namespace {

// Five NUL bytes, SOH, the frame's own type code and address, STX, the read command with its
// label, then EOT; a read of text file A uses command B and label "A".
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

// Always "0x" and two uppercase digits, so byte 10 gives "0x0A"; the 8-byte buffer holds those
// four characters and the terminator.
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

// Reports the first differing position, counted from 1; when one string is a prefix of the other,
// it reports the two lengths instead. Written "AAHI" answered as "AAHO" gives "byte 4 reads back
// as 0x4F where 0x49 was written".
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

} // namespace

std::vector<ReadBack> readBacksFor(const FramePackets& frame)
{
    std::vector<ReadBack> reads;
    for (const Packet& packet : frame.packets) {
        // Only text (A) and string (G) writes with a body are read back; the label is the body's
        // first byte.
        if ((packet.command == 'A' || packet.command == 'G') && !packet.body.empty()) {
            const bool text = packet.command == 'A';
            const std::string label = packet.body.substr(0, 1);
            // A text write is read with B and a string write with H; the answer must start with
            // the write code and label, such as "AA", and carry the whole write.
            reads.push_back(ReadBack{std::string(text ? "text" : "string") + " file " + escapeBytes(label),
                requestFor(frame, text ? 'B' : 'H', label), packet.command + label, packet.command + packet.body, false,
                frame.address});
        } else if (packet.command == 'E' && packet.body.starts_with('$')) {
            // A memory configuration's body starts with "$"; it is read with F$, and the
            // configuration flag routes its answer to the table comparison.
            reads.push_back(ReadBack{
                "the memory configuration", requestFor(frame, 'F', "$"), "E$", "E" + packet.body, true, frame.address});
        }
    }
    return reads;
}

bool answersFrom(const ReadBack& readBack, const std::string& replyAddress)
{
    const bool toEverySign = readBack.address == "00" || readBack.address.find('?') != std::string::npos;
    // Address letters compare in either case, so a reply from "0a" answers a read sent to "0A".
    return toEverySign || replyAddress == "00" || upper(replyAddress) == upper(readBack.address);
}

std::string difference(const ReadBack& readBack, const std::string& answer)
{
    if (readBack.configuration) {
        // Both start with "E$"; an answer too short for that is a table that differs.
        return tableDifference(std::string_view(readBack.written).substr(2),
            answer.starts_with("E$") ? std::string_view(answer).substr(2) : std::string_view(answer));
    }
    // Text and string answers count only when they are exactly the written payload.
    return answer == readBack.written ? "" : byteDifference(readBack.written, answer);
}

} // namespace betabrite
