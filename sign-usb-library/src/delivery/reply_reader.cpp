/*
 * Picks a sign's answers out of an arbitrary byte stream. add appends incoming bytes and drops
 * everything before the first SOH, so pending bytes are either empty or start at SOH; past
 * largestReply it discards them and latches overlong. next cuts at each EOT, keeps the piece from
 * its last SOH, skips pieces without type "0" and STX, and splits the rest into address, payload
 * and checksum. Callers add bytes, then call next until it returns nothing.
 */
#include "delivery/reply_reader.h"

#include <cctype>

namespace betabrite {
namespace {

constexpr char soh = 0x01, stx = 0x02, etx = 0x03, eot = 0x04;
constexpr char replyType = '0'; // the type code of every answer a sign sends

unsigned sumOf(const std::string& payload)
{
    // The sum starts with the STX and ETX values, 2 + 3, then adds every payload byte and keeps
    // the low 16 bits: payload "AB" gives 5 + 65 + 66 = 0x0088.
    unsigned sum = stx + etx;
    for (const char c : payload)
        sum += static_cast<unsigned char>(c);
    return sum & 0xFFFF;
}

bool allHex(const std::string& text)
{
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}

} // namespace

void ReplyReader::add(const std::string& bytes)
{
    pending_ += bytes;
    // Only an answer in progress is worth keeping: from its SOH on.
    const auto start = pending_.find(soh);
    // With no SOH at all, everything is dropped.
    pending_.erase(0, start == std::string::npos ? pending_.size() : start);
    if (pending_.size() > largestReply) {
        overlong_ = true;
        pending_.clear();
    }
}

std::optional<Reply> ReplyReader::next()
{
    for (;;) {
        const auto end = pending_.find(eot);
        // Without an EOT the bytes stay pending until more arrive.
        if (pending_.empty() || end == std::string::npos)
            return std::nullopt;
        std::string answer = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        const auto start = pending_.find(soh);
        // The pending bytes again start at the next SOH, or are empty.
        pending_.erase(0, start == std::string::npos ? pending_.size() : start);
        // SOH, the reply type "0", two address characters, STX: anything else was noise or an echo.
        const auto lastSoh = answer.rfind(soh);
        // A transmission that never got its EOT leaves an earlier SOH in the piece; only the last
        // SOH starts the answer.
        answer.erase(0, lastSoh);
        // SOH, type, two address bytes and STX make five bytes; a failed piece is skipped and the
        // loop tries the next EOT.
        if (answer.size() < 5 || answer[1] != replyType || answer[4] != stx)
            continue;
        std::string body = answer.substr(5);
        Reply reply;
        reply.address = answer.substr(2, 2);
        const auto etxAt = body.rfind(etx);
        if (etxAt == std::string::npos) {
            reply.payload = body;
            reply.checksum = Reply::Checksum::missing;
            return reply;
        }
        reply.payload = body.substr(0, etxAt);
        const std::string checksum = body.substr(etxAt + 1);
        // Only exactly four hex digits are compared with the sum; any other text after ETX makes
        // the checksum wrong, and nothing after it makes it missing.
        if (checksum.size() == 4 && allHex(checksum)) {
            reply.checksum = std::stoul(checksum, nullptr, 16) == sumOf(reply.payload) ? Reply::Checksum::right
                                                                                       : Reply::Checksum::wrong;
        } else {
            reply.checksum = checksum.empty() ? Reply::Checksum::missing : Reply::Checksum::wrong;
        }
        return reply;
    }
}

} // namespace betabrite
