/*
 * Builds a reply frame: twenty zero bytes, a fixed head, the payload, 0x03, a hex checksum, then
 * 0x04.
 */
#include "reply_frame.h"

namespace signemu {

std::string replyFrame(std::string_view payload)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string frame(20, '\0');
    frame += "\x01"
             "000\x02";
    frame += payload;
    frame += '\x03';
    // Low 16 bits of 0x02 + 0x03 plus the payload bytes; payload "A" gives 0x46, written 0046.
    unsigned sum = 0x02 + 0x03;
    for (const char c : payload)
        sum += static_cast<unsigned char>(c);
    for (int shift = 12; shift >= 0; shift -= 4)
        frame += hexDigits[(sum >> shift) & 0xFu];
    frame += '\x04';
    return frame;
}

} // namespace signemu
