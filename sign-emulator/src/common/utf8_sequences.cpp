/*
 * Checks and decodes UTF-8 sequences of two to four bytes. utf8SequenceAt reads the lead byte to
 * get the length and the allowed range of the second byte. It then requires the bytes after that
 * to be continuation bytes. decodeUtf8 builds the code point only from a sequence that check
 * accepted.
 */
#include "common/utf8_sequences.h"

namespace signemu {
namespace {

// A continuation byte has the bit pattern 10xxxxxx.
bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::size_t utf8SequenceAt(std::string_view bytes, std::size_t at)
{
    if (at >= bytes.size())
        return 0;
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    unsigned char lowest = 0x80; // the second byte's range, narrower after some leads
    unsigned char highest = 0xBF;
    // Leads C0 and C1 could only start overlong two-byte forms, and plain ASCII bytes start no
    // sequence here, so both fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        highest = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = lead == 0xF0 ? 0x90 : 0x80;
        highest = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // Checked before bytes[at + 1] is read, so a sequence cut off at the end of the view gives 0
    // rather than a read past it.
    if (bytes.size() - at < length)
        return 0;
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    if (second < lowest || second > highest)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!continuation(static_cast<unsigned char>(bytes[at + i])))
            return 0;
    }
    return length;
}

char32_t decodeUtf8(std::string_view sequence)
{
    if (sequence.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(sequence[0]);
    // The lead keeps 5, 4 or 3 payload bits for two, three or four bytes; E2 82 AC gives 0x2, then
    // 0x82, then 0x20AC.
    char32_t code = sequence.size() == 2 ? lead & 0x1Fu : sequence.size() == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (std::size_t i = 1; i < sequence.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    return code;
}

} // namespace signemu
