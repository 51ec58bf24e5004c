/*
 * Compares a memory configuration as written with the sign's read-back, one 11-byte entry at a
 * time. It returns an empty string when they agree, or otherwise one readable reason. Hex fields
 * are compared by value, so "0a" matches "0A". Only the first entry, when it is a text file, may
 * be listed larger than configured.
 */
#include "delivery/memory_table.h"

#include "common/reason.h"

#include <cctype>
#include <optional>

namespace betabrite {
namespace {

constexpr std::size_t entrySize = 11; // label, type, lock, size (4), times or colours (4)

// For example, "0FF0" gives 4080 and "0G00" gives nothing.
std::optional<unsigned> hexValue(std::string_view digits)
{
    unsigned value = 0;
    for (const char c : digits) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isxdigit(byte) == 0)
            return std::nullopt;
        value
            = value * 16 + static_cast<unsigned>(std::isdigit(byte) != 0 ? byte - '0' : std::toupper(byte) - 'A' + 10);
    }
    return value;
}

// Two fields that fail to parse count as different, even when their bytes are identical.
bool sameHex(std::string_view mine, std::string_view theirs)
{
    const auto a = hexValue(mine), b = hexValue(theirs);
    return a && b && *a == *b;
}

// One entry against its place in the answer; `first` lets a text file have grown.
bool entryHolds(std::string_view configured, std::string_view answered, bool first)
{
    // Label, type and lock must match byte for byte; the last four characters (times or colours)
    // match by hex value.
    if (configured.substr(0, 3) != answered.substr(0, 3) || !sameHex(configured.substr(7, 4), answered.substr(7, 4)))
        return false;
    const auto asked = hexValue(configured.substr(3, 4)), listed = hexValue(answered.substr(3, 4));
    if (!asked || !listed)
        return false;
    // Only a text file's size counts bytes of the pool; a picture's is its rows and columns.
    const bool mayHaveGrown = first && configured[1] == 'A';
    // For example, a first entry of type 'A' configured at 0100 and listed at 0200 passes, but the
    // same sizes in a later entry fail.
    return *listed == *asked || (mayHaveGrown && *listed > *asked);
}

std::string byteDifference(std::string_view configured, std::string_view answered)
{
    // For example, a 22-byte configuration against a 33-byte answer gives "the sign lists 3 files
    // where 2 were configured".
    if (configured.size() % entrySize == 0 && answered.size() % entrySize == 0) {
        return "the sign lists " + std::to_string(answered.size() / entrySize) + " files where "
            + std::to_string(configured.size() / entrySize) + " were configured";
    }
    return "it reads back as '" + escapeBytes(answered) + "' where '" + escapeBytes(configured) + "' was configured";
}

} // namespace

std::string tableDifference(std::string_view configured, std::string_view answered)
{
    // Tables that do not split into matching whole entries are compared byte for byte.
    if (configured.size() % entrySize != 0 || configured.size() != answered.size())
        return configured == answered ? "" : byteDifference(configured, answered);
    for (std::size_t at = 0; at < configured.size(); at += entrySize) {
        const auto mine = configured.substr(at, entrySize);
        const auto theirs = answered.substr(at, entrySize);
        if (!entryHolds(mine, theirs, at == 0)) {
            // Only the first differing entry is reported, named by the label byte from the answer.
            return "file " + escapeBytes(theirs.substr(0, 1)) + " reads back as '" + escapeBytes(theirs) + "' where '"
                + escapeBytes(mine) + "' was configured";
        }
    }
    return "";
}

} // namespace betabrite
