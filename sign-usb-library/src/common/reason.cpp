/*
 * Prints one-line explanations on standard error, each prefixed "betabriteusb: ", and builds the
 * pieces those lines share: escaped bytes, a sent-of-length count and parenthesised text. Only
 * tellReason writes anything; the other helpers just return strings.
 */
#include "common/reason.h"

#include <cstdio>
#include <string>

namespace betabrite {

void tellReason(std::string_view line)
{
    // One write per line so lines from several threads or processes do not interleave.
    std::string text = "betabriteusb: ";
    text.append(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string escapeBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is doubled so a literal backslash in the input cannot be mistaken for the
        // start of an escape.
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char hex[5];
            // Byte 0x1B becomes \x1B: four characters plus the terminating NUL fill the five-byte
            // buffer exactly.
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::string bytesSent(std::size_t sent, std::size_t length)
{
    return std::to_string(sent) + " of " + std::to_string(length) + " bytes sent";
}

std::string inParentheses(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '(';
    out += text;
    out += ')';
    return out;
}

} // namespace betabrite
