/*
 * Checks a message before it is sent, and words what went wrong after. warnAboutMessage writes to
 * standard error when the message is longer than text file A keeps, or holds UTF-8 sequences,
 * which findUtf8Sequences counts using sequenceLength. failureLine picks one line from a
 * SendOutcome, and tellFailure prints it.
 */
#include "run/run_notices.h"

#include <cstdio>

#include "protocol/sign_frames.h"

namespace {

// The length of the well-formed sequence of two to four bytes starting at
// `at`, or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t sequenceLength(const ByteString& text, std::size_t at)
{
    const std::uint8_t lead = text[at];
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 and above would reach past
    // U+10FFFF, so those are rejected.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 the second byte must be A0 or more (no overlong form); after ED at most 9F (no
        // surrogate). For example, ED A0 80 gives 0.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 the second byte must be 90 or more; after F4 at most 8F, keeping within U+10000
        // to U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as none.
    if (text.size() - at < length) {
        return 0;
    }
    // The second byte has the narrowed range, the others the plain one.
    for (std::size_t next = 1; next < length; ++next) {
        const std::uint8_t byte = text[at + next];
        if (byte < low || byte > high) {
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

Utf8Sequences findUtf8Sequences(const ByteString& text)
{
    Utf8Sequences found;
    for (std::size_t at = 0; at < text.size();) {
        // ASCII bytes, and bytes that start no well-formed sequence, move on by one, so a stray
        // continuation byte is skipped, not counted.
        const std::size_t length = text[at] < 0x80 ? 0 : sequenceLength(text, at);
        if (length == 0) {
            ++at;
            continue;
        }
        if (found.count == 0) {
            found.firstAt = at;
        }
        ++found.count;
        at += length;
    }
    return found;
}

void warnAboutMessage(const DisplayProperties& properties)
{
    const std::size_t length = properties.displayText.size();
    const std::size_t room = messageRoomInTextFile(properties);
    // With mode "a" and the eight-byte colour sequence, room is 2000 - 2 - 1 - 8 = 1989 bytes.
    if (length > room) {
        std::fprintf(stderr,
            "marqueon: the message is %zu bytes, longer than the sign keeps: the memory configuration reserves "
            "%zu bytes for text file A, %zu of them for the message after its mode and colour, so the sign shows "
            "only the first %zu bytes\n",
            length, textFileSize, room, room);
    }
    const Utf8Sequences utf8 = findUtf8Sequences(properties.displayText);
    // firstAt counts from zero; one is added so the user counts from byte 1.
    if (utf8.count > 0) {
        std::fprintf(stderr,
            "marqueon: the message holds %zu UTF-8 sequence%s (the first at byte %zu); the sign has a character "
            "table of its own and shows each of their bytes as a character of it, not the letter typed\n",
            utf8.count, utf8.count == 1 ? "" : "s", utf8.firstAt + 1);
    }
    std::fflush(stderr);
}

std::optional<const char*> failureLine(const SendOutcome& outcome)
{
    // Checked in this order so only the most serious failure is told: no link, then a text frame
    // not taken, then a configuration frame not taken.
    if (!outcome.linkOpen) {
        return "marqueon: the message did not reach the sign: the link did not open";
    }
    if (!outcome.textTaken) {
        return "marqueon: the message did not reach the sign: the text frame was not taken";
    }
    if (!outcome.configurationTaken) {
        // The text went, but into whatever room the sign had before.
        return "marqueon: the message may not be whole on the sign: the memory configuration frame was not taken";
    }
    return std::nullopt;
}

void tellFailure(const SendOutcome& outcome)
{
    if (const std::optional<const char*> line = failureLine(outcome)) {
        std::fprintf(stderr, "%s\n", *line);
        std::fflush(stderr);
    }
}
