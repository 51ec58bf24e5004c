// The decoder against frames written out byte by byte, as a sign would receive them.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frame_pieces.h"
#include "memory/page_text.h"
#include "show/line_drawing.h"
#include "show/page_animation.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using namespace std::string_literals;

// "00 01 5A" -> the bytes 0x00 0x01 0x5A.
std::string fromHex(const std::string& spaced)
{
    // Each whitespace-separated token is read as one base-16 number and appended as a single byte,
    // so "00 01 5A" gives three bytes. Empty input gives an empty string, and a token that is not
    // hex makes std::stoi throw.
    std::istringstream in(spaced);
    std::string out;
    std::string pair;
    while (in >> pair)
        out += static_cast<char>(std::stoi(pair, nullptr, 16));
    return out;
}

// The two frames marqueon sends for the message HELLO with the default mode.
const std::string marqueonConfig = fromHex("00 00 00 00 00 01 5A 30 30 02 45 24 41 41 55 30 37 44 30 46 46 46 46 04");
// The decode table expects these two frames to leave file A 2000 bytes long, holding HELLO with
// mode a and colour #40FFFF, whether they are fed whole or one byte at a time.
const std::string marqueonText
    = fromHex("00 00 00 00 00 01 5A 30 30 02 41 41 1B 20 61 1C 5A 34 30 46 46 46 46 48 45 4C 4C 4F 04");

using testing::eot;
using testing::etx;
using testing::head;
using testing::stx;
using testing::sync;
const std::string configA5 = "E$AAU0005FFFF";  // file A, text, 5 bytes
const std::string configA16 = "E$AAU0010FFFF"; // file A, text, 16 bytes
// The literal is split into pieces because a hex escape takes every hex digit that follows it:
// written as one piece, "\x1c1" would be a single escape, not FS followed by '1'.
const std::string textHi = "AA\x1b"
                           " b"
                           "\x1c"
                           "1"
                           "HI"; // hold, red

// What file A must hold once a stream has been decoded, checked against the sign's memory by
// LeavesFileAAsExpected.
struct FileAExpectation {
    unsigned size;
    // The text of all of file A's pages joined in order.
    std::string text;
    std::string mode;   // "" when no page was written
    std::string colour; // first character's colour
};

struct DecodeCase {
    std::string name;
    std::string stream;
    // The stream is fed in slices of this many bytes, so 1 checks that the decoder resumes after
    // every byte, while 4096 is longer than any stream here and feeds it in one call.
    std::size_t chunk; // bytes handed to the decoder at a time
    FileAExpectation fileA;
    // Each entry must occur somewhere in the joined log, in any order; an empty list checks
    // nothing.
    std::vector<std::string> logHas;
};

// GoogleTest prints a failing parameter through this, so the case name shows instead of raw frame
// bytes.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

// Rows with no configuration command expect file A at powerOnFileASize. Rows whose command is
// dropped expect empty text and mode, and so no pages.
const std::vector<DecodeCase> cases = {
    {"marqueon_frames", marqueonConfig + marqueonText, 4096, {2000, "HELLO", "a", "#40FFFF"},
        {"memory configured: file A text 2000 bytes unlocked",
            "text file A, middle line, mode rotate, colour #40FFFF, 5 bytes: HELLO"}},
    {"marqueon_frames_one_byte_at_a_time", marqueonConfig + marqueonText, 1, {2000, "HELLO", "a", "#40FFFF"}, {}},
    {"two_commands_in_one_transmission", head + stx + configA16 + stx + textHi + eot, 7, {16, "HI", "b", "#FF0000"},
        {"memory configured: file A text 16 bytes unlocked"}},
    // STX..ETX of "AA ESC ' ' b 0x1C '1' H I" sums to 0x0202.
    {"right_checksum", head + stx + textHi + etx + "0202" + eot, 4096, {powerOnFileASize, "HI", "b", "#FF0000"},
        {"mode hold, colour #FF0000"}},
    {"wrong_checksum_drops_the_command", head + stx + textHi + etx + "0203" + eot, 4096, {powerOnFileASize, "", "", ""},
        {"checksum 0203 does not match 0202; command dropped"}},
    // The sign reads the four hex digits in either case: 0x031E written 031e and 031E.
    {"lower_case_checksum", head + stx + configA16 + etx + "031e" + eot, 1, {16, "", "", ""},
        {"memory configured: file A text 16 bytes unlocked"}},
    {"lower_case_checksum_then_next_command", head + stx + configA16 + etx + "031e" + stx + textHi + etx + "0202" + eot,
        4096, {16, "HI", "b", "#FF0000"}, {}},
    {"checksum_per_command_then_next_command",
        head + stx + configA16 + etx + "031E" + stx + textHi + etx + "0202" + eot, 4096, {16, "HI", "b", "#FF0000"},
        {}},
    {"cut_off_frame_then_good_frame",
        head + stx
            + "AA\x1b"
              " aHEL"
            + marqueonText,
        4096, {powerOnFileASize, "HELLO", "a", "#40FFFF"}, {"cut off before EOT"}},
    {"garbage_between_frames", "noise\xff\x7f" + marqueonConfig + "\x13\x10junk" + marqueonText + "tail", 3,
        {2000, "HELLO", "a", "#40FFFF"},
        {"skipped 7 stray byte(s)", "skipped 6 stray byte(s)", "skipped 4 stray byte(s)"}},
    {"text_longer_than_the_file_is_cut",
        head + stx + configA5 + stx
            + "AA\x1b"
              " bHELLO WORLD"
            + eot,
        4096, {5, "HE", "b", "autocolour"}, {"text for file A is 14 bytes, the file holds 5; cut to 5 bytes"}},
    {"unconfigured_file_is_dropped", head + stx + "ABHELLO" + eot, 4096, {powerOnFileASize, "", "", ""},
        {"warning: text for file B, which is not configured, dropped"}},
    {"other_address_is_ignored",
        sync
            + "\x01"
              "Z07"
            + stx + textHi + eot,
        4096, {powerOnFileASize, "", "", ""}, {"address 07 is not for this sign; ignored"}},
    // Only 00 is every sign's address: a second digit 0 alone is not.
    {"address_ending_in_zero_is_ignored",
        sync
            + "\x01"
              "Z10"
            + stx + textHi + eot,
        4096, {powerOnFileASize, "", "", ""}, {"address 10 is not for this sign; ignored"}},
    {"own_type_code_is_accepted", sync + "\x01^00" + stx + textHi + eot, 4096, {powerOnFileASize, "HI", "b", "#FF0000"},
        {}},
    {"unknown_command_skipped_next_still_applied", head + stx + "Q1xyz" + stx + textHi + eot, 4096,
        {powerOnFileASize, "HI", "b", "#FF0000"}, {"command Q not understood; skipped 5 byte(s)"}},
    {"unknown_control_bytes_are_escaped_in_the_log",
        head + stx
            + "AA\x1b"
              " b\x00"
              "A\x1c"
              "QB"s
            + eot,
        4096, {powerOnFileASize, "AB", "b", "autocolour"},
        {"control byte \\x00 not understood; skipped", "colour code Q not understood"}},
    {"special_mode_shown_as_hold",
        head + stx
            + "AA\x1b"
              " n8WELCOME"
            + eot,
        4096, {powerOnFileASize, "WELCOME", "n8", "autocolour"}, {"mode welcome, colour autocolour"}},
    // ETX straight before EOT or the next STX: a command with no checksum.
    {"etx_without_checksum_before_eot", head + stx + textHi + etx + eot, 4096, {powerOnFileASize, "HI", "b", "#FF0000"},
        {}},
    {"etx_without_checksum_before_next_command", head + stx + configA16 + etx + stx + textHi + etx + eot, 1,
        {16, "HI", "b", "#FF0000"}, {"memory configured: file A text 16 bytes unlocked"}},
    {"checksum_of_two_digits_is_cut_short", head + stx + textHi + etx + "02" + eot, 4096,
        {powerOnFileASize, "", "", ""}, {"checksum cut short (02); command dropped"}},
    {"malformed_configuration_keeps_memory", head + stx + "E$AXU0005FFFF" + eot, 4096, {powerOnFileASize, "", "", ""},
        {"has unknown file type X; whole configuration ignored"}},
};

// Each in-text code between "A" and "B", with exactly its argument bytes:
// none of them may show up as text.
struct CodeCase {
    std::string name;
    std::string code;
    std::string text; // the characters stored (inserts are not characters)
    // A substring the log must contain; when empty, only the absence of "not understood" is
    // checked.
    std::string logHas;
};

std::ostream& operator<<(std::ostream& out, const CodeCase& c) { return out << c.name; }

// Each code sits between A and B in one page. Where text has a byte between A and B, the code
// stores exactly one character; otherwise it stores none.
const std::vector<CodeCase> codeCases = {
    {"string_call", fromHex("10 31"), "AB", "A{string 1}B"},
    {"small_picture_call", fromHex("14 44"), "AB", "A{picture D}B"},
    {"extended_degree_sign", fromHex("08 49"),
        "A\xA9"
        "B",
        ""},
    {"extended_pictograph", fromHex("08 70"),
        "A\xD0"
        "B",
        ""},
    {"counter_value", fromHex("08 7A"), "AB", "counter 1 value"},
    {"temperature", fromHex("08 1C"), "AB", "no thermometer"},
    {"date_insert", fromHex("0B 31"), "AB", "A{date 1}B"},
    {"time_insert", fromHex("13"), "AB", "A{time}B"},
    {"flash_on", fromHex("07 31"), "AB", ""},
    {"flash_off", fromHex("07 30"), "AB", ""},
    {"attribute_drawn", fromHex("1D 30 31"), "AB", ""},
    {"attribute_not_drawn", fromHex("1D 35 31"), "AB", "character attribute 5 not drawn"},
    {"spacing", fromHex("1E 31"), "AB", "fixed-width spacing"},
    {"character_set", fromHex("1A 33"), "AB", ""},
    {"custom_character_set", fromHex("1A 57"), "AB", "character set W is a custom set"},
    {"shadow_colour", fromHex("1C 59 46 46 30 30 30 30"), "AB", ""},
    {"rgb_colour_lower_case", fromHex("1C 5A 66 66 30 30 30 30"), "AB", ""},
    {"double_height", fromHex("05 31"), "AB", "double-height"},
    {"true_descenders", fromHex("06 31"), "AB", "true descenders"},
    {"named_picture", "\x1fLLOGO     0010", "AB", "named picture LOGO      not drawn"},
    {"speed", fromHex("17"), "AB", ""},
    {"no_hold", fromHex("09"), "AB", ""},
    {"wide_on_off", fromHex("12 11"), "AB", ""},
};

class CodeTable : public ::testing::TestWithParam<CodeCase> {};

// A code that consumed too few argument bytes would leave them in the text, and one that consumed
// too many would swallow the B, so an exact "AB"-shaped match proves the byte count.
TEST_P(CodeTable, ConsumesExactlyItsArguments)
{
    const CodeCase& c = GetParam();
    SignMemory memory = SignMemory::powerOn();
    std::string allLog;
    FrameDecoder decoder(memory, [&](const std::string& line) { allLog += line + "\n"; });
    // The page opens with ESC, position space and mode b before the A.
    decoder.feed(head + stx + "AA\x1b b" + "A" + c.code + "B" + eot);
    const auto& pages = memory.files.at('A').pages;
    // Exactly one page, so no code may start a second page; ASSERT stops the test here so that
    // pages[0] is never read out of range.
    ASSERT_EQ(pages.size(), 1u) << allLog;
    EXPECT_EQ(pageText(pages[0]), c.text) << allLog;
    // Known codes may log notes but never "not understood".
    EXPECT_EQ(allLog.find("not understood"), std::string::npos) << allLog;
    if (!c.logHas.empty()) {
        EXPECT_NE(allLog.find(c.logHas), std::string::npos) << allLog;
    }
}

// GoogleTest takes each case's name as its test name, so names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    InTextCodes, CodeTable, ::testing::ValuesIn(codeCases), [](const auto& info) { return info.param.name; });

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, LeavesFileAAsExpected)
{
    const DecodeCase& c = GetParam();
    SignMemory memory = SignMemory::powerOn();
    std::vector<std::string> log;
    FrameDecoder decoder(memory, [&](const std::string& line) { log.push_back(line); });
    // string_view::substr clamps the count at the end, so a 30-byte stream with chunk 7 goes in as
    // slices of 7, 7, 7, 7 and 2.
    for (std::size_t at = 0; at < c.stream.size(); at += c.chunk)
        decoder.feed(std::string_view(c.stream).substr(at, c.chunk));
    // Called once after every slice has been fed, whatever the chunk size.
    decoder.endOfStream();

    std::string allLog;
    for (const auto& line : log) {
        allLog += line + "\n";
        // Every log byte must be printable ASCII from 0x20 to 0x7E, so control and high bytes from
        // the stream have to reach the log escaped, as in "\x00".
        for (const char ch : line)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "raw byte in log line: " << line;
    }
    for (const auto& wanted : c.logHas)
        EXPECT_NE(allLog.find(wanted), std::string::npos) << wanted << "\nlog:\n" << allLog;

    // ASSERT, because the lines after it read file A through at(), which throws when the file is
    // missing.
    ASSERT_EQ(memory.files.count('A'), 1u) << allLog;
    const MemoryFile& a = memory.files.at('A');
    EXPECT_EQ(a.size, c.fileA.size);
    std::string text;
    for (const auto& page : a.pages)
        text += pageText(page);
    EXPECT_EQ(text, c.fileA.text) << allLog;
    // An empty mode marks a case in which nothing was written, and then file A must have no page
    // at all.
    if (c.fileA.mode.empty()) {
        EXPECT_TRUE(a.pages.empty());
    } else {
        ASSERT_FALSE(a.pages.empty());
        EXPECT_EQ(a.pages.front().mode, c.fileA.mode);
        // Every case writes its page with position space, the byte after ESC.
        EXPECT_EQ(a.pages.front().position, ' ');
        ASSERT_FALSE(a.pages.front().chars.empty());
        // Only the first character's colour is checked; it is "autocolour" when no colour code
        // comes before it.
        EXPECT_EQ(colourName(a.pages.front().chars.front().colour), c.fileA.colour);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DecodeTable, ::testing::ValuesIn(cases), [](const auto& info) { return info.param.name; });

// A configuration replaces the whole memory: files not named in it are gone.
TEST(MemoryConfiguration, NewConfigurationClearsEveryFile)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    // One configuration command lays out files A, B and C; the checks below show B as a locked
    // string file and C as a dots file.
    decoder.feed(head + stx + "E$AAU0100FFFFBBL00200000CDU07500000" + eot);
    // This text command names file B, a string file, so no text page may appear in file A either.
    decoder.feed(head + stx + "ABHELLO" + eot);
    ASSERT_EQ(memory.files.size(), 3u);
    EXPECT_EQ(memory.files.at('B').type, FileType::string);
    EXPECT_TRUE(memory.files.at('B').locked);
    EXPECT_EQ(memory.files.at('C').type, FileType::dots);
    EXPECT_TRUE(memory.files.at('A').pages.empty()) << "text written to a string file must not land";

    // A second configuration naming only C replaces the layout: A is gone, and C is now a text
    // file.
    decoder.feed(head + stx + "E$CAU0010FFFF" + eot);
    ASSERT_EQ(memory.files.size(), 1u);
    EXPECT_EQ(memory.files.count('A'), 0u);
    EXPECT_EQ(memory.files.at('C').type, FileType::text);
}

// Colour codes split one page into coloured runs; a second ESC starts a second page.
TEST(TextControlCodes, ColoursAndPagesAreKept)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    // The first page has position '"' and mode c, and each of its three characters follows its own
    // colour code: 1, 2 and Z with six hex digits. A second ESC then opens page two with position
    // '&' and mode b.
    decoder.feed(head + stx
        + "AA\x1b\"c\x1c"
          "1R\x1c"
          "2G\x1c"
          "ZFFFFFFW\x1b&bX"
        + eot);
    const auto& pages = memory.files.at('A').pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].position, '"');
    EXPECT_EQ(pages[0].mode, "c");
    ASSERT_EQ(pages[0].chars.size(), 3u);
    EXPECT_EQ(colourName(pages[0].chars[0].colour), "#FF0000");
    EXPECT_EQ(colourName(pages[0].chars[1].colour), "#00FF00");
    EXPECT_EQ(colourName(pages[0].chars[2].colour), "#FFFFFF");
    EXPECT_EQ(pages[1].position, '&');
    EXPECT_EQ(pageText(pages[1]), "X");
    // Colour does not carry over from page one's last code into page two.
    EXPECT_EQ(colourName(pages[1].chars[0].colour), "autocolour") << "a new page starts in the sign's own colour";
}

} // namespace
} // namespace signemu
