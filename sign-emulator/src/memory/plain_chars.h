#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "memory/sign_memory.h"

namespace signemu {

// Plain text bytes read as characters of one look, so a whole run goes into
// a page with one allocation and one pass (no fill first). Each character is
// made as one 8-byte word: the look with the byte in its `ch`, stored whole.
class PlainChars {
public:
    // The names the standard library looks up on an iterator.
    // NOLINTBEGIN(readability-identifier-naming)
    using iterator_category = std::forward_iterator_tag;
    using value_type = TextChar;
    using difference_type = std::ptrdiff_t;
    using pointer = const TextChar*;
    using reference = TextChar;
    // NOLINTEND(readability-identifier-naming)

    PlainChars(const char* at, TextChar look) : at_(at)
    {
        look.ch = 0;
        lookBits_ = std::bit_cast<std::uint64_t>(look);
    }

    TextChar operator*() const
    {
        // Copied in whole, not made with bit_cast or field by field: so the
        // compiler stores the one word rather than its pieces.
        const std::uint64_t bits = lookBits_ | std::uint64_t{static_cast<unsigned char>(*at_)} << chShift;
        TextChar c;
        std::memcpy(static_cast<void*>(&c), &bits, sizeof c);
        return c;
    }
    PlainChars& operator++()
    {
        ++at_;
        return *this;
    }
    PlainChars operator++(int)
    {
        PlainChars before = *this;
        ++at_;
        return before;
    }
    bool operator==(const PlainChars& other) const { return at_ == other.at_; }

private:
    static_assert(sizeof(TextChar) == sizeof(std::uint64_t)
        && std::is_trivially_copyable_v<TextChar> && offsetof(TextChar, ch) == 0);
    static constexpr int chShift = std::endian::native == std::endian::little ? 0 : 56;

    const char* at_;
    std::uint64_t lookBits_ = 0;
};

} // namespace signemu
