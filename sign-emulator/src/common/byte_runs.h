#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace signemu {

// Where a run of ordinary bytes ends: the first byte at or after `from`
// whose value is below `limit` (at most 0x80), or bytes.size(). Text and
// frames are mostly long runs of such bytes, so they are tested eight at a
// time; a word with one below the limit is then walked byte by byte.
inline std::size_t firstByteBelow(std::string_view bytes, std::size_t from, unsigned char limit)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t at = from;
    for (; at + sizeof(std::uint64_t) <= size; at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + at, sizeof word);
        // Nonzero exactly when some byte of the word is below `limit`.
        if (((word - ones * limit) & ~word & highBits) != 0)
            break;
    }
    while (at < size && static_cast<unsigned char>(data[at]) >= limit)
        ++at;
    return at;
}

} // namespace signemu
