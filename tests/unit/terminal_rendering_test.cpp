#include <gtest/gtest.h>

#include "console/terminal_rendering.h"
#include "hex.h"

namespace {

struct RenderCase {
    const char* name;
    ByteString line;
    std::string expected;
};

class TerminalRendering : public testing::TestWithParam<RenderCase> {};

TEST_P(TerminalRendering, ShowsWhatAPcScreenWould)
{
    EXPECT_EQ(renderLineForTerminal(GetParam().line), GetParam().expected);
}

ByteString bytes(std::string_view text) { return ByteString(text); }

INSTANTIATE_TEST_SUITE_P(Lines, TerminalRendering,
    testing::Values(RenderCase{"Empty", ByteString(), "\n"},
        RenderCase{"PlainAscii", bytes("Hello, World ~"), "Hello, World ~\n"},
        RenderCase{"MemoryFrame", fromHex("00 00 00 00 00 01 5A 30 30 02 45 24 41 41 55 30 37 44 30 46 46 46 46 04"),
            "     \u263AZ00\u263BE$AAU07D0FFFF\u2666\n"},
        // The colour sequence's first byte moves the cursor over one cell.
        RenderCase{"DisplayColorLine",
            bytes("Display Color = \x1C"
                  "Z40FFFF"),
            "Display Color =  Z40FFFF\n"},
        RenderCase{"EscapeIsAnArrowNotASequence", bytes("\x1B[2J\x1B]0;title\x07"), "\u2190[2J\u2190]0;title\n"},
        RenderCase{"WindowOnlyBytesShowNothing",
            bytes("a\x07\x0B\x0C\x1D\x1E\x1F"
                  "b"),
            "ab\n"},
        RenderCase{"TabsToStopsOfEight", bytes("\tx\tab\t"), "        x       ab      \n"},
        RenderCase{"TabOnAStopStillMovesOne", bytes("12345678\tz"), "12345678        z\n"},
        RenderCase{"LineBreaksRestartTabColumns", bytes("abc\r\n\tz"), "abc\n\n        z\n"},
        RenderCase{"OtherControlBytesArePictures", fromHex("03 05 06 08 0E 0F 10 1A 7F"),
            "\u2665\u2663\u2660\u25D8\u266B\u263C\u25BA\u2192\u2302\n"},
        RenderCase{"HighBytesAreCodePage437", fromHex("80 82 B0 C9 CD BB E0 FB FF"),
            "\u00C7\u00E9\u2591\u2554\u2550\u2557\u03B1\u221A\u00A0\n"}),
    [](const auto& info) { return info.param.name; });

struct AsciiCase {
    const char* name;
    ByteString line;
    std::string expected;
};

class AsciiTerminalRendering : public testing::TestWithParam<AsciiCase> {};

// A terminal whose character set is not UTF-8 gets printable ASCII only.
TEST_P(AsciiTerminalRendering, ShowsPicturesAsDots)
{
    EXPECT_EQ(renderLineForTerminal(GetParam().line, TerminalCharset::ascii), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, AsciiTerminalRendering,
    testing::Values(AsciiCase{"PlainAscii", bytes("Hello, World ~"), "Hello, World ~\n"},
        AsciiCase{"MemoryFrame", fromHex("00 00 00 00 00 01 5A 30 30 02 45 24 41 41 55 30 37 44 30 46 46 46 46 04"),
            "     .Z00.E$AAU07D0FFFF.\n"},
        AsciiCase{"CursorBytesActAsInUtf8", bytes("a\x1C\tb\x07\x1D\rc"), "a       b\nc\n"},
        // 0x9B would be a control sequence introducer to an 8-bit terminal.
        AsciiCase{"HighBytesAreDots", fromHex("7F 80 9B C9 FF"), ".....\n"}),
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

} // namespace
