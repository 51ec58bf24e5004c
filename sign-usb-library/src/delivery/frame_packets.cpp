/*
 * Reads one sign transmission byte by byte. It skips leading NULs, takes type and address from the
 * SOH header, then gathers each STX packet's command and body up to ETX or EOT, stepping over a
 * four-digit hex checksum after an ETX. It returns nothing when the header, a packet's end or the
 * final EOT is missing.
 */
#include "delivery/frame_packets.h"

#include <cctype>

namespace betabrite {
namespace {

constexpr unsigned char soh = 0x01, stx = 0x02, etx = 0x03, eot = 0x04;

// After an ETX a packet may carry four hex digits of checksum.
std::size_t skipChecksum(const unsigned char* bytes, std::size_t at, std::size_t length)
{
    std::size_t digits = 0;
    while (digits < 4 && at + digits < length && std::isxdigit(bytes[at + digits]) != 0)
        ++digits;
    return digits == 4 ? at + 4 : at;
}

} // namespace

std::optional<FramePackets> parseFrame(const unsigned char* bytes, std::size_t length)
{
    std::size_t at = 0;
    while (at < length && bytes[at] == 0)
        ++at;
    // SOH, type and two address bytes need four bytes. For example, with "\0\0\x01Z00" at is 2,
    // and 2+4 = 6 fits a length of 6.
    if (at + 4 > length || bytes[at] != soh)
        return std::nullopt;
    FramePackets frame;
    frame.type = static_cast<char>(bytes[at + 1]);
    frame.address = {static_cast<char>(bytes[at + 2]), static_cast<char>(bytes[at + 3])};
    at += 4;
    // The second condition makes sure the command byte exists. An STX as the last byte falls
    // through to the EOT check and fails.
    while (at < length && bytes[at] == stx && at + 1 < length) {
        Packet packet;
        packet.command = static_cast<char>(bytes[at + 1]);
        at += 2;
        while (at < length && bytes[at] != etx && bytes[at] != eot)
            packet.body.push_back(static_cast<char>(bytes[at++]));
        if (at >= length)
            return std::nullopt; // a packet without its end: the sign would drop it
        frame.packets.push_back(std::move(packet));
        if (bytes[at] == eot) {
            frame.end = at + 1;
            return frame;
        }
        // With fewer than four hex digits, at stays on them, so the loop stops and the EOT check
        // below rejects the frame.
        at = skipChecksum(bytes, at + 1, length);
    }
    if (at < length && bytes[at] == eot) {
        frame.end = at + 1;
        return frame;
    }
    return std::nullopt;
}

} // namespace betabrite
