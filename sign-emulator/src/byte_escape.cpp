/*
 * Copies printable ASCII through, doubles each backslash and writes every other byte as \xHH in
 * upper case, so 0x1B becomes \x1B.
 */
#include "byte_escape.h"

#include <cstdio>

namespace signemu {

std::string escapeBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            // Five bytes hold the four characters of \xHH plus the terminator.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

} // namespace signemu
