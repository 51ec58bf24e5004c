// Texts long enough that the decoder and the text reader take their runs of
// plain bytes several at a time: a code, an escaped byte or a framing byte
// must be found wherever it falls in such a run, and nothing around it lost.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame_pieces.h"
#include "memory/page_text.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using namespace std::string_literals;

using testing::eot;
using testing::etx;
using testing::head;
using testing::stx;
const std::string holdMode = "\x1b b";

// `count` letters, A to Z over and over, starting at `first`.
std::string letters(std::size_t count, char first = 'A')
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>('A' + (first - 'A' + i) % 26);
    return text;
}

// What the sign checks: STX, the command and ETX added up, as four hex digits.
std::string checksumOf(const std::string& command)
{
    unsigned sum = 0x02 + 0x03;
    for (const char c : command)
        sum += static_cast<unsigned char>(c);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", sum & 0xFFFFu);
    return digits;
}

// A frame writing `before`, `code` and `after` to file A, held in the middle line.
std::string textFrame(const std::string& before, const std::string& code, const std::string& after)
{
    return head + stx + "AA" + holdMode + before + code + after + eot;
}

// The log line of that write.
std::string textLine(const std::string& colours, std::size_t count, const std::string& shown)
{
    return "text file A, middle line, mode hold, " + colours + ", " + std::to_string(count) + " bytes: " + shown;
}

// Two commands in one frame: without checksums, with them, and closed by a bare ETX each.
std::vector<std::string> twoCommandFrames(const std::string& first, const std::string& second)
{
    return {
        head + stx + first + stx + second + eot,
        head + stx + first + etx + checksumOf(first) + stx + second + etx + checksumOf(second) + eot,
        head + stx + first + etx + stx + second + etx + eot,
    };
}

std::string checksummedFrame(const std::string& command, const std::string& checksum)
{
    return head + stx + command + etx + checksum + eot;
}

std::string mismatchLine(const std::string& given, const std::string& expected)
{
    return "checksum " + given + " does not match " + expected + "; command dropped";
}

struct Decoded {
    SignMemory memory = SignMemory::powerOn();
    std::vector<std::string> log;
};

// Feeds `stream` in chunks of `chunk` bytes (0: all at once).
void decode(Decoded& into, const std::string& stream, std::size_t chunk = 0)
{
    // Whether the display went blank or shows text again is another matter than how a write was read.
    FrameDecoder decoder(into.memory, [&](const std::string& line) {
        if (!line.starts_with("display "))
            into.log.push_back(line);
    });
    if (chunk == 0)
        chunk = stream.size();
    for (std::size_t at = 0; at < stream.size(); at += chunk)
        decoder.feed(std::string_view(stream).substr(at, chunk));
    decoder.endOfStream();
}

std::string allOf(const std::vector<std::string>& log)
{
    std::string all;
    for (const auto& line : log) {
        all += line;
        all += '\n';
    }
    return all;
}

// Lengths around the eight-byte words the runs are read in.
const std::vector<std::size_t> runLengths = {0, 1, 6, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65};

TEST(LongRuns, ColourCodeAnywhereInARunSplitsItThere)
{
    for (const std::size_t length : runLengths) {
        for (std::size_t at = 0; at <= length; ++at) {
            SCOPED_TRACE(::testing::Message() << "run of " << length << ", code after " << at);
            const std::string before = letters(at);
            const std::string after = letters(length - at, 'N');
            Decoded d;
            decode(d,
                textFrame(before,
                    "\x1c"
                    "1",
                    after));
            const auto& pages = d.memory.files.at('A').pages;
            ASSERT_EQ(pages.size(), 1u) << allOf(d.log);
            ASSERT_EQ(pageText(pages[0]), before + after);
            for (std::size_t i = 0; i < length; ++i) {
                EXPECT_EQ(colourName(pages[0].chars[i].colour), i < at ? "autocolour" : "#FF0000") << "at " << i;
                EXPECT_EQ(pages[0].chars[i].colourGiven(), i >= at) << "at " << i;
            }
            const std::string colours = !before.empty() && !after.empty() ? "colours autocolour, #FF0000"
                : !before.empty()                                         ? "colour autocolour"
                : !after.empty()                                          ? "colour #FF0000"
                                                                          : "no characters";
            ASSERT_EQ(d.log.size(), 1u) << allOf(d.log);
            EXPECT_EQ(d.log[0], textLine(colours, length, before + after));
        }
    }
}

// Each code stands for one place on the page; the log shows it as here.
struct Shown {
    std::string code;
    std::string logged;
};

TEST(LongRuns, EscapedByteOrInsertAnywhereInARunIsLoggedInPlace)
{
    const std::vector<Shown> shown = {
        {"\\", "\\\\"},
        {"\x7f", "\u2588"},     // the solid block, as the sign shows it
        {"\xcc", "\u2665"},     // a pictograph: the heart
        {"\x08\x21", "\u00fc"}, // an extended character: u with diaeresis
        {"\x10"
         "1",
            "{string 1}"},
        {"\x13", "{time}"},
        {"\x0b"
         "3",
            "{date 3}"},
        {"\x14"
         "D",
            "{picture D}"},
    };
    const std::string after = letters(13, 'K');
    for (const auto& s : shown) {
        for (std::size_t at = 0; at <= 17; ++at) {
            SCOPED_TRACE(::testing::Message() << s.logged << " after " << at);
            const std::string before = letters(at);
            Decoded d;
            decode(d, textFrame(before, s.code, after));
            std::string logged = before;
            logged += s.logged;
            logged += after;
            ASSERT_EQ(d.log.size(), 1u) << allOf(d.log);
            EXPECT_EQ(d.log[0], textLine("colour autocolour", at + 14, logged));
        }
    }
}

// Framing bytes end a command wherever they fall, whatever the chunks; NUL
// bytes inside a command are its data, and count in its checksum.
TEST(LongRuns, FramingByteAnywhereEndsTheCommandThere)
{
    const std::string configure = head + stx + "E$AAU0100FFFFBAU0100FFFF" + eot;
    for (const std::size_t length : runLengths) {
        const std::string textA = letters(length) + letters(3, 'X');
        std::string first = "AA" + letters(length);
        first += '\0';
        first += letters(3, 'X');
        const std::string textB = letters(length + 1, 'K');
        const std::string second = "AB" + textB;
        for (const auto& frame : twoCommandFrames(first, second)) {
            for (const std::size_t chunk : {0, 1, 5, 8}) {
                SCOPED_TRACE(::testing::Message() << "run of " << length << " in chunks of " << chunk);
                Decoded d;
                decode(d, configure + frame, chunk);
                const std::string all = allOf(d.log);
                ASSERT_EQ(d.memory.files.at('A').pages.size(), 1u) << all;
                EXPECT_EQ(pageText(d.memory.files.at('A').pages[0]), textA) << all;
                EXPECT_NE(all.find("control byte \\x00 not understood; skipped"), std::string::npos) << all;
                ASSERT_EQ(d.memory.files.at('B').pages.size(), 1u) << all;
                EXPECT_EQ(pageText(d.memory.files.at('B').pages[0]), textB) << all;
                EXPECT_EQ(all.find("checksum"), std::string::npos) << all;
            }
        }
        // One byte more in the sum and the command is dropped.
        const std::string wrong = checksumOf(first + "\x01");
        Decoded d;
        decode(d, configure + checksummedFrame(first, wrong));
        EXPECT_TRUE(d.memory.files.at('A').pages.empty());
        ASSERT_FALSE(d.log.empty());
        EXPECT_EQ(d.log.back(), mismatchLine(wrong, checksumOf(first))) << allOf(d.log);
    }
}

} // namespace
} // namespace signemu
