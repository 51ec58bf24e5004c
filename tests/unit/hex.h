#pragma once

#include <string>

#include "common/byte_string.h"

// Bytes written out in hex ("00 01 5A"), so a failing frame comparison shows
// where the bytes part.
inline std::string hex(const ByteString& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const auto byte : bytes) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

// The inverse, for writing expected frames as the protocol tables give them.
inline ByteString fromHex(const std::string& text)
{
    ByteString bytes;
    for (std::size_t index = 0; index + 1 < text.size();) {
        if (text[index] == ' ') {
            ++index;
            continue;
        }
        bytes.append(static_cast<std::uint8_t>(std::stoi(text.substr(index, 2), nullptr, 16)));
        index += 2;
    }
    return bytes;
}
