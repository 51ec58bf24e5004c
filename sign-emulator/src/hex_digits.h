/*
 * Converts a run of ASCII hex digits into an unsigned 32-bit value, giving nullopt for any input
 * it cannot take whole.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace signemu {

// Reads ASCII hex digits (either case); nullopt unless every character is one.
inline std::optional<std::uint32_t> parseHex(std::string_view digits)
{
    // Eight digits fill 32 bits exactly, so longer input is refused rather than wrapped; empty
    // input is refused too.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

} // namespace signemu
