/*
 * Wraps a read's answer for the wire, summing STX, ETX and each payload byte as unsigned values,
 * so bytes above 0x7F add positively.
 */
#include "wire/reply_frame.h"

#include "common/hex_digits.h"

namespace signemu {

std::string replyFrame(std::string_view payload)
{
    std::string frame(20, '\0');
    frame += "\x01"
             "000\x02";
    frame += payload;
    frame += '\x03';
    unsigned sum = 0x02 + 0x03;
    for (const char c : payload)
        sum += static_cast<unsigned char>(c);
    frame += hexText(sum, 4);
    frame += '\x04';
    return frame;
}

} // namespace signemu
