#pragma once

#include <string>
#include <string_view>

namespace signemu {

// Renders bytes for a terminal or log: printable ASCII stays as it is,
// everything else (and the backslash itself) becomes \xHH or \\ so no raw
// control byte ever reaches the user's terminal.
std::string escapeBytes(std::string_view bytes);

// One byte so rendered.
inline std::string escapeByte(char c) { return escapeBytes(std::string_view(&c, 1)); }

// The same, added to the end of `out`, so a long line is built in one string.
void appendEscaped(std::string& out, std::string_view bytes);

// True for the bytes that escaping leaves as they are.
inline bool passesUnescaped(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && byte != '\\';
}

} // namespace signemu
