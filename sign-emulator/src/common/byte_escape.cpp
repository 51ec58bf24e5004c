#include "common/byte_escape.h"

namespace signemu {

std::string escapeBytes(std::string_view bytes)
{
    std::string out;
    // Only a lower bound: each escaped byte grows from one character to two or four.
    out.reserve(bytes.size());
    appendEscaped(out, bytes);
    return out;
}

void appendEscaped(std::string& out, std::string_view bytes)
{
    constexpr const char* digits = "0123456789ABCDEF";
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Printable runs go across whole.
        std::size_t end = at;
        while (end < bytes.size() && passesUnescaped(bytes[end]))
            ++end;
        out.append(bytes.data() + at, end - at);
        // A run that reaches the end leaves no byte to escape, so the loop stops here.
        if (end == bytes.size())
            break;
        const auto byte = static_cast<unsigned char>(bytes[end]);
        if (byte == '\\') {
            out += "\\\\";
        } else {
            // Upper hex digits, e.g. ESC (0x1B) becomes \x1B and 0xE9 becomes \xE9.
            const char hex[4] = {'\\', 'x', digits[byte >> 4], digits[byte & 0x0F]};
            out.append(hex, sizeof hex);
        }
        at = end + 1;
    }
}

} // namespace signemu
