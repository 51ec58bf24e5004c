// What a frame asks of the sign, as far as checking its delivery needs: the header and each packet.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace betabrite {

struct Packet {
    char command = 0;
    std::string body; // after the command code, up to ETX or EOT (checksum not included)
};

struct FramePackets {
    char type = 0;
    std::string address; // two characters
    std::vector<Packet> packets;
    std::size_t end = 0; // just past the EOT: bytes from here on are another transmission
};

// The packets of one transmission: NULs, SOH, type, address, then STX packets (nested or not)
// up to EOT. Nothing when the bytes are not such a frame.
std::optional<FramePackets> parseFrame(const unsigned char* bytes, std::size_t length);

} // namespace betabrite
