// The decoder against frames written out byte by byte, as a sign would receive them.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frame_decoder.hpp"
#include "led_matrix.hpp"

namespace signemu {
namespace {

using namespace std::string_literals;

// "00 01 5A" -> the bytes 0x00 0x01 0x5A.
std::string from_hex(const std::string& spaced)
{
    std::istringstream in(spaced);
    std::string out;
    std::string pair;
    while (in >> pair)
        out += static_cast<char>(std::stoi(pair, nullptr, 16));
    return out;
}

// The two frames marqueon sends for the message HELLO with the default mode.
const std::string kMarqueonConfig = from_hex("00 00 00 00 00 01 5A 30 30 02 45 24 41 41 55 30 37 44 30 46 46 46 46 04");
const std::string kMarqueonText
    = from_hex("00 00 00 00 00 01 5A 30 30 02 41 41 1B 20 61 1C 5A 34 30 46 46 46 46 48 45 4C 4C 4F 04");

const std::string kSync = "\0\0\0\0\0"s;
const std::string kHead = kSync
    + "\x01"
      "Z00"; // SOH, all signs, address 00
const std::string kStx = "\x02";
const std::string kEtx = "\x03";
const std::string kEot = "\x04";
const std::string kConfigA5 = "E$AAU0005FFFF";  // file A, text, 5 bytes
const std::string kConfigA16 = "E$AAU0010FFFF"; // file A, text, 16 bytes
const std::string kTextHi = "AA\x1b"
                            " b"
                            "\x1c"
                            "1"
                            "HI"; // hold, red

struct FileAExpectation {
    unsigned size;
    std::string text;
    std::string mode;   // "" when no page was written
    std::string colour; // first character's colour
};

struct DecodeCase {
    std::string name;
    std::string stream;
    std::size_t chunk; // bytes handed to the decoder at a time
    FileAExpectation file_a;
    std::vector<std::string> log_has;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

const std::vector<DecodeCase> kCases = {
    {"marqueon_frames", kMarqueonConfig + kMarqueonText, 4096, {2000, "HELLO", "a", "#40FFFF"},
        {"memory configured: file A text 2000 bytes unlocked",
            "text file A, middle line, mode rotate, colour #40FFFF, 5 bytes: HELLO"}},
    {"marqueon_frames_one_byte_at_a_time", kMarqueonConfig + kMarqueonText, 1, {2000, "HELLO", "a", "#40FFFF"}, {}},
    {"two_commands_in_one_transmission", kHead + kStx + kConfigA16 + kStx + kTextHi + kEot, 7,
        {16, "HI", "b", "#FF0000"}, {"memory configured: file A text 16 bytes unlocked"}},
    // STX..ETX of "AA ESC ' ' b 0x1C '1' H I" sums to 0x0202.
    {"right_checksum", kHead + kStx + kTextHi + kEtx + "0202" + kEot, 4096, {kPowerOnFileASize, "HI", "b", "#FF0000"},
        {"mode hold, colour #FF0000"}},
    {"wrong_checksum_drops_the_command", kHead + kStx + kTextHi + kEtx + "0203" + kEot, 4096,
        {kPowerOnFileASize, "", "", ""}, {"checksum 0203 does not match 0202; command dropped"}},
    {"checksum_per_command_then_next_command",
        kHead + kStx + kConfigA16 + kEtx + "031E" + kStx + kTextHi + kEtx + "0202" + kEot, 4096,
        {16, "HI", "b", "#FF0000"}, {}},
    {"cut_off_frame_then_good_frame",
        kHead + kStx
            + "AA\x1b"
              " aHEL"
            + kMarqueonText,
        4096, {kPowerOnFileASize, "HELLO", "a", "#40FFFF"}, {"cut off before EOT"}},
    {"garbage_between_frames", "noise\xff\x7f" + kMarqueonConfig + "\x13\x10junk" + kMarqueonText + "tail", 3,
        {2000, "HELLO", "a", "#40FFFF"},
        {"skipped 7 stray byte(s)", "skipped 6 stray byte(s)", "skipped 4 stray byte(s)"}},
    {"text_longer_than_the_file_is_cut",
        kHead + kStx + kConfigA5 + kStx
            + "AA\x1b"
              " bHELLO WORLD"
            + kEot,
        4096, {5, "HE", "b", "autocolour"}, {"text for file A is 14 bytes, the file holds 5; cut to 5 bytes"}},
    {"unconfigured_file_is_dropped", kHead + kStx + "ABHELLO" + kEot, 4096, {kPowerOnFileASize, "", "", ""},
        {"warning: text for file B, which is not configured, dropped"}},
    {"other_address_is_ignored",
        kSync
            + "\x01"
              "Z07"
            + kStx + kTextHi + kEot,
        4096, {kPowerOnFileASize, "", "", ""}, {"address 07 is not for this sign; ignored"}},
    {"own_type_code_is_accepted", kSync + "\x01^00" + kStx + kTextHi + kEot, 4096,
        {kPowerOnFileASize, "HI", "b", "#FF0000"}, {}},
    {"unknown_command_skipped_next_still_applied", kHead + kStx + "G1xyz" + kStx + kTextHi + kEot, 4096,
        {kPowerOnFileASize, "HI", "b", "#FF0000"}, {"command G not understood; skipped 5 byte(s)"}},
    {"unknown_control_bytes_are_escaped_in_the_log",
        kHead + kStx
            + "AA\x1b"
              " b\x07"
              "A\x1c"
              "QB"
            + kEot,
        4096, {kPowerOnFileASize, "AB", "b", "autocolour"},
        {"control byte \\x07 not understood; skipped", "colour code Q not understood"}},
    {"special_mode_shown_as_hold",
        kHead + kStx
            + "AA\x1b"
              " n8WELCOME"
            + kEot,
        4096, {kPowerOnFileASize, "WELCOME", "n8", "autocolour"}, {"mode welcome (shown as hold)"}},
    {"malformed_configuration_keeps_memory", kHead + kStx + "E$AXU0005FFFF" + kEot, 4096,
        {kPowerOnFileASize, "", "", ""}, {"has unknown file type X; whole configuration ignored"}},
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, LeavesFileAAsExpected)
{
    const DecodeCase& c = GetParam();
    SignMemory memory = SignMemory::power_on();
    std::vector<std::string> log;
    FrameDecoder decoder(memory, [&](const std::string& line) { log.push_back(line); });
    for (std::size_t at = 0; at < c.stream.size(); at += c.chunk)
        decoder.feed(std::string_view(c.stream).substr(at, c.chunk));
    decoder.end_of_stream();

    std::string all_log;
    for (const auto& line : log) {
        all_log += line + "\n";
        for (const char ch : line)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "raw byte in log line: " << line;
    }
    for (const auto& wanted : c.log_has)
        EXPECT_NE(all_log.find(wanted), std::string::npos) << wanted << "\nlog:\n" << all_log;

    ASSERT_EQ(memory.files.count('A'), 1u) << all_log;
    const MemoryFile& a = memory.files.at('A');
    EXPECT_EQ(a.size, c.file_a.size);
    std::string text;
    for (const auto& page : a.pages)
        text += page_text(page);
    EXPECT_EQ(text, c.file_a.text) << all_log;
    if (c.file_a.mode.empty()) {
        EXPECT_TRUE(a.pages.empty());
    } else {
        ASSERT_FALSE(a.pages.empty());
        EXPECT_EQ(a.pages.front().mode, c.file_a.mode);
        EXPECT_EQ(a.pages.front().position, ' ');
        ASSERT_FALSE(a.pages.front().chars.empty());
        EXPECT_EQ(colour_name(a.pages.front().chars.front().colour), c.file_a.colour);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DecodeTable, ::testing::ValuesIn(kCases), [](const auto& info) { return info.param.name; });

// A configuration replaces the whole memory: files not named in it are gone.
TEST(MemoryConfiguration, NewConfigurationClearsEveryFile)
{
    SignMemory memory = SignMemory::power_on();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.feed(kHead + kStx + "E$AAU0100FFFFBBL00200000CDU07500000" + kEot);
    decoder.feed(kHead + kStx + "ABHELLO" + kEot);
    ASSERT_EQ(memory.files.size(), 3u);
    EXPECT_EQ(memory.files.at('B').type, FileType::String);
    EXPECT_TRUE(memory.files.at('B').locked);
    EXPECT_EQ(memory.files.at('C').type, FileType::Dots);
    EXPECT_TRUE(memory.files.at('A').pages.empty()) << "text written to a string file must not land";

    decoder.feed(kHead + kStx + "E$CAU0010FFFF" + kEot);
    ASSERT_EQ(memory.files.size(), 1u);
    EXPECT_EQ(memory.files.count('A'), 0u);
    EXPECT_EQ(memory.files.at('C').type, FileType::Text);
}

// Colour codes split one page into coloured runs; a second ESC starts a second page.
TEST(TextControlCodes, ColoursAndPagesAreKept)
{
    SignMemory memory = SignMemory::power_on();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.feed(kHead + kStx
        + "AA\x1b\"c\x1c"
          "1R\x1c"
          "2G\x1c"
          "ZFFFFFFW\x1b&bX"
        + kEot);
    const auto& pages = memory.files.at('A').pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].position, '"');
    EXPECT_EQ(pages[0].mode, "c");
    ASSERT_EQ(pages[0].chars.size(), 3u);
    EXPECT_EQ(colour_name(pages[0].chars[0].colour), "#FF0000");
    EXPECT_EQ(colour_name(pages[0].chars[1].colour), "#00FF00");
    EXPECT_EQ(colour_name(pages[0].chars[2].colour), "#FFFFFF");
    EXPECT_EQ(pages[1].position, '&');
    EXPECT_EQ(page_text(pages[1]), "X");
    EXPECT_EQ(colour_name(pages[1].chars[0].colour), "autocolour") << "a new page starts in the sign's own colour";
}

} // namespace
} // namespace signemu
