/*
 * Checks byte for byte, as spaced hex, the sync prefix, the memory configuration frame and the
 * text frame. Each frame builder copies the prefix it is given to the front. The text frame is
 * fixed bytes, then the three DisplayProperties fields in order, then one closing 04, with the
 * text neither escaped nor cut.
 */
#include <gtest/gtest.h>

#include "hex.h"
#include "protocol/sign_frames.h"

namespace {

DisplayProperties defaultsWithText(const ByteString& text)
{
    return {ByteString("a"),
        ByteString("\x1C"
                   "Z40FFFF"),
        text};
}

// The 23 bytes that come before the text: the five NULs, nine fixed bytes, the one-byte first
// field and the eight-byte second field.
const std::string textFrameHead = "00 00 00 00 00 01 5A 30 30 02 41 41 1B 20 61 1C 5A 34 30 46 46 46 46";

TEST(SignFrames, SyncPrefixIsFiveNuls) { EXPECT_EQ(hex(buildSyncPrefix()), "00 00 00 00 00"); }

TEST(SignFrames, MemoryConfigurationReservesTwoThousandBytesForFileA)
{
    EXPECT_EQ(hex(buildMemoryConfigurationFrame(buildSyncPrefix())),
        "00 00 00 00 00 01 5A 30 30 02 45 24 41 41 55 30 37 44 30 46 46 46 46 04");
}

struct TextFrameCase {
    const char* name;
    ByteString text;
    std::string expectedHex;
};

class TextFrame : public testing::TestWithParam<TextFrameCase> {};

TEST_P(TextFrame, AppendsTheTextUnchangedBetweenColourAndEot)
{
    const auto& param = GetParam();
    EXPECT_EQ(hex(buildTextFrame(buildSyncPrefix(), defaultsWithText(param.text))), param.expectedHex);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextFrame,
    testing::Values(TextFrameCase{"Hello", ByteString("HELLO"), textFrameHead + " 48 45 4C 4C 4F 04"},
        TextFrameCase{"Empty", ByteString(), textFrameHead + " 04"},
        // Control bytes in the message go out as they are: an EOT inside the
        // text is not escaped, nor is an ESC or a NUL.
        TextFrameCase{"ControlBytes",
            ByteString(std::string_view("a\x1B"
                                        "b\x04"
                                        "c\0d",
                7)),
            textFrameHead + " 61 1B 62 04 63 00 64 04"},
        TextFrameCase{"HighBytes", fromHex("80 FF C9"), textFrameHead + " 80 FF C9 04"}),
    [](const auto& info) { return info.param.name; });

TEST(SignFrames, TextLongerThanTheReservedFileIsSentWhole)
{
    const ByteString text(5000, 'x');
    const ByteString frame = buildTextFrame(buildSyncPrefix(), defaultsWithText(text));
    // The text starts at index 23 and its last byte is at 23 + 4999, then one 04 closes the frame,
    // so 24 + 5000 bytes in all.
    ASSERT_EQ(frame.size(), 24u + 5000u);
    EXPECT_EQ(frame[23], 'x');
    EXPECT_EQ(frame[23 + 4999], 'x');
    EXPECT_EQ(frame[frame.size() - 1], 0x04);
}

TEST(SignFrames, FieldsAreAppendedWhateverTheirLength)
{
    // With a two-byte first field and a two-byte second field, the text lands at index 18, so no
    // field is padded or cut to a set width.
    const DisplayProperties properties{ByteString("n8"),
        ByteString("\x1C"
                   "1"),
        ByteString("x")};
    EXPECT_EQ(hex(buildTextFrame(buildSyncPrefix(), properties)),
        "00 00 00 00 00 01 5A 30 30 02 41 41 1B 20 6E 38 1C 31 78 04");
}

TEST(SignFrames, EveryFrameStartsFromTheGivenPrefix)
{
    const ByteString prefix = fromHex("00 00");
    // The first 14 hex characters cover five bytes: the two-byte prefix, then 01 5A 30 straight
    // after it.
    EXPECT_EQ(hex(buildMemoryConfigurationFrame(prefix)).substr(0, 14), "00 00 01 5A 30");
    EXPECT_EQ(hex(buildTextFrame(prefix, defaultsWithText(ByteString()))).substr(0, 14), "00 00 01 5A 30");
}

} // namespace
