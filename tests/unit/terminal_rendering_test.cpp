#include <gtest/gtest.h>

#include "console/cp437_unicode.h"
#include "console/terminal_rendering.h"
#include "hex.h"

namespace {

struct RenderCase {
    const char* name;
    TerminalCharset charset;
    ByteString line;
    std::string expected;
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class TerminalRendering : public testing::TestWithParam<RenderCase> {};

// A UTF-8 terminal shows what a PC screen would; one whose character set is
// not UTF-8 gets printable ASCII only, pictures as dots.
TEST_P(TerminalRendering, ShowsWhatAPcScreenWould)
{
    EXPECT_EQ(renderLineForTerminal(GetParam().line, GetParam().charset), GetParam().expected);
}

ByteString bytes(std::string_view text) { return ByteString(text); }

constexpr TerminalCharset utf8 = TerminalCharset::utf8;
constexpr TerminalCharset ascii = TerminalCharset::ascii;

INSTANTIATE_TEST_SUITE_P(Lines, TerminalRendering,
    testing::Values(RenderCase{"Empty", utf8, ByteString(), "\n"},
        RenderCase{"PlainAscii", utf8, bytes("Hello, World ~"), "Hello, World ~\n"},
        RenderCase{"MemoryFrame", utf8,
            fromHex("00 00 00 00 00 01 5A 30 30 02 45 24 41 41 55 30 37 44 30 46 46 46 46 04"),
            "     \u263AZ00\u263BE$AAU07D0FFFF\u2666\n"},
        // The colour sequence's first byte moves the cursor over one cell.
        RenderCase{"DisplayColorLine", utf8,
            bytes("Display Color = \x1C"
                  "Z40FFFF"),
            "Display Color =  Z40FFFF\n"},
        RenderCase{"EscapeIsAnArrowNotASequence", utf8, bytes("\x1B[2J\x1B]0;title\x07"), "\u2190[2J\u2190]0;title\n"},
        RenderCase{"WindowOnlyBytesShowNothing", utf8,
            bytes("a\x07\x0B\x0C\x1D\x1E\x1F"
                  "b"),
            "ab\n"},
        RenderCase{"TabsToStopsOfEight", utf8, bytes("\tx\tab\t"), "        x       ab      \n"},
        RenderCase{"TabOnAStopStillMovesOne", utf8, bytes("12345678\tz"), "12345678        z\n"},
        RenderCase{"LineBreaksRestartTabColumns", utf8, bytes("abc\r\n\tz"), "abc\n\n        z\n"},
        RenderCase{"OtherControlBytesArePictures", utf8, fromHex("03 05 06 08 0E 0F 10 1A 7F"),
            "\u2665\u2663\u2660\u25D8\u266B\u263C\u25BA\u2192\u2302\n"},
        RenderCase{"HighBytesAreCodePage437", utf8, fromHex("80 82 B0 C9 CD BB E0 FB FF"),
            "\u00C7\u00E9\u2591\u2554\u2550\u2557\u03B1\u221A\u00A0\n"},
        RenderCase{"AsciiPlainAscii", ascii, bytes("Hello, World ~"), "Hello, World ~\n"},
        RenderCase{"AsciiMemoryFrame", ascii,
            fromHex("00 00 00 00 00 01 5A 30 30 02 45 24 41 41 55 30 37 44 30 46 46 46 46 04"),
            "     .Z00.E$AAU07D0FFFF.\n"},
        RenderCase{"AsciiCursorBytesActAsInUtf8", ascii, bytes("a\x1C\tb\x07\x1D\rc"), "a       b\nc\n"},
        // 0x9B would be a control sequence introducer to an 8-bit terminal.
        RenderCase{"AsciiHighBytesAreDots", ascii, fromHex("7F 80 9B C9 FF"), ".....\n"}),
    [](const auto& info) { return info.param.name; });

TEST(TerminalRenderingOutput, AsciiNeverCarriesAByteAbove7E)
{
    ByteString everyByte;
    for (int code = 0; code < 256; ++code) {
        everyByte.append(static_cast<std::uint8_t>(code));
    }
    for (const unsigned char character : renderLineForTerminal(everyByte, TerminalCharset::ascii)) {
        EXPECT_TRUE((character >= 0x20 && character < 0x7F) || character == '\n') << int(character);
    }
}

TEST(TerminalRenderingOutput, NeverCarriesAControlByteButItsLineBreaks)
{
    ByteString everyByte;
    for (int code = 0; code < 256; ++code) {
        everyByte.append(static_cast<std::uint8_t>(code));
    }
    for (const unsigned char character : renderLineForTerminal(everyByte)) {
        EXPECT_TRUE(character >= 0x20 || character == '\n') << int(character);
        EXPECT_NE(character, 0x7F);
    }
}

// The PC's picture for each control byte (code page 437), written out here
// rather than taken from the program's table.
struct ControlPicture {
    std::uint8_t code;
    char32_t picture;
    bool drawnOnTerminal; // false: the byte acts on the cursor (or rings) instead
};

// clang-format off
constexpr ControlPicture controlPictures[] = {
    {0x00, U' ', true},       // blank
    {0x01, U'\u263A', true},  // white smiling face
    {0x02, U'\u263B', true},  // black smiling face
    {0x03, U'\u2665', true},  // heart
    {0x04, U'\u2666', true},  // diamond
    {0x05, U'\u2663', true},  // club
    {0x06, U'\u2660', true},  // spade
    {0x07, U'\u2022', false}, // bullet
    {0x08, U'\u25D8', true},  // inverse bullet
    {0x09, U'\u25CB', false}, // white circle
    {0x0A, U'\u25D9', false}, // inverse white circle
    {0x0B, U'\u2642', false}, // male sign
    {0x0C, U'\u2640', false}, // female sign
    {0x0D, U'\u266A', false}, // eighth note
    {0x0E, U'\u266B', true},  // beamed eighth notes
    {0x0F, U'\u263C', true},  // sun with rays
    {0x10, U'\u25BA', true},  // right-pointing pointer
    {0x11, U'\u25C4', true},  // left-pointing pointer
    {0x12, U'\u2195', true},  // up down arrow
    {0x13, U'\u203C', true},  // double exclamation mark
    {0x14, U'\u00B6', true},  // pilcrow
    {0x15, U'\u00A7', true},  // section sign
    {0x16, U'\u25AC', true},  // black rectangle
    {0x17, U'\u21A8', true},  // up down arrow with base
    {0x18, U'\u2191', true},  // upwards arrow
    {0x19, U'\u2193', true},  // downwards arrow
    {0x1A, U'\u2192', true},  // rightwards arrow
    {0x1B, U'\u2190', true},  // leftwards arrow
    {0x1C, U'\u221F', false}, // right angle
    {0x1D, U'\u2194', false}, // left right arrow
    {0x1E, U'\u25B2', false}, // black up-pointing triangle
    {0x1F, U'\u25BC', false}, // black down-pointing triangle
};
// clang-format on

// UTF-8 of a character of the Basic Multilingual Plane.
std::string utf8Of(char32_t character)
{
    const auto value = static_cast<std::uint32_t>(character);
    std::string out;
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
    return out;
}

TEST(ControlBytePictures, EveryOneIsThePcPicture)
{
    static_assert(std::size(controlPictures) == 32);
    for (const ControlPicture& expected : controlPictures) {
        EXPECT_EQ(cp437ToUnicode(expected.code), expected.picture) << "byte " << int(expected.code);
    }
}

TEST(ControlBytePictures, TheTerminalShowsEachDrawnOneAsItsPicture)
{
    for (const ControlPicture& expected : controlPictures) {
        if (!expected.drawnOnTerminal) {
            continue;
        }
        // Strings built by appending, the line in one piece: GCC 12 warns falsely at
        // -O3 on appends to a ByteString (-Wstringop-overflow, -Warray-bounds) and
        // on "<" + a temporary (-Wrestrict).
        std::string bytes = "<";
        bytes += static_cast<char>(expected.code);
        bytes += '>';
        const ByteString line(bytes);
        std::string shown = "<";
        shown += utf8Of(expected.picture);
        shown += ">\n";
        EXPECT_EQ(renderLineForTerminal(line), shown) << "byte " << int(expected.code);
    }
}

} // namespace
