#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace signemu {

// True when some byte is 0x80 or above, tested eight at a time.
inline bool hasHighByte(std::string_view bytes)
{
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t at = 0;
    std::uint64_t seen = 0;
    for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        seen |= word;
    }
    for (; at < bytes.size(); ++at)
        seen |= static_cast<unsigned char>(bytes[at]);
    return (seen & highBits) != 0;
}

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at `at` (no overlong forms, surrogates or code points past
// U+10FFFF), or 0 when none starts there.
std::size_t utf8SequenceAt(std::string_view bytes, std::size_t at);

// The code point of a sequence utf8SequenceAt accepted.
char32_t decodeUtf8(std::string_view sequence);

} // namespace signemu
