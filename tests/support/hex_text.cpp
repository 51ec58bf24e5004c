/*
 * Turns bytes into upper-case hex, high half first: byte 0x1F becomes "1F", doubling the length.
 */
#include "hex_text.h"

namespace test_support {

std::string hexOf(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

} // namespace test_support
