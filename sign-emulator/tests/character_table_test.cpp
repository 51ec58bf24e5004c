// The sign's character table: each byte's glyph and the character it stands
// for, the looks of the character sets and attributes, and the same table
// in the log and the state JSON. The glyph families are checked against
// pictures drawn here, a line of the characters the table names over their
// seven rows ('#' lit).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/page_log.h"
#include "frame_pieces.h"
#include "memory/sign_characters.h"
#include "outputs/state_json.h"
#include "show/char_looks.h"
#include "show/line_drawing.h"
#include "show/shown_line.h"
#include "show/sign_glyphs.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using testing::eot;
using testing::head;
using testing::stx;
// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr std::time_t hostNow = 1700000000;

// Bytes `from`..`to` as the characters the table names, one space between.
std::string namedCharacters(int from, int to, SignModel model)
{
    std::string named;
    for (int byte = from; byte <= to; ++byte) {
        named += byte > from ? " " : "";
        named += shownUtf8(static_cast<unsigned char>(byte), model);
    }
    return named;
}

// 0x80-0xA8 as code page 437 has them, then the degree sign, ¡, θ, Θ and
// the letters docs/character-table.md lists for the rest.
TEST(CharacterTable, ExtendedCharactersInTheirOrder)
{
    const std::string extended = "Ç ü é â ä à å ç ê ë è ï î ì Ä Å "
                                 "É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ "
                                 "á í ó ú ñ Ñ ª º ¿ ° ¡ θ Θ Ø ø ß "
                                 "Ã ã Õ õ À Â Ê È Ë Í Î Ï Ì Ó Ô Ò "
                                 "Ú Û";
    for (const SignModel model : {SignModel::prism, SignModel::bb1036, SignModel::classic})
        EXPECT_EQ(namedCharacters(0x80, 0xC1, model), extended) << modelName(model);
}

TEST(CharacterTable, PrismPictographsInTheirOrder)
{
    EXPECT_EQ(namedCharacters(0xC2, 0xD9, SignModel::prism),
        "€ ? ↑ ↓ ← → ᗧ ⛵ ⚽ ☎ ♥ 🚗 ♿ 🦏 ☕ 📡 © ♀ ♂ 🍾 💾 🖨 ♪ ∞");
}

// The 1036 has the printed order (male first) and no euro sign; the Classic no pictographs at all.
TEST(CharacterTable, ModelsDifferInTheirPictographs)
{
    struct Case {
        SignModel model;
        unsigned char byte;
        char32_t shows;
    };
    const std::vector<Case> cases{
        {SignModel::prism, 0xCC, U'♥'},
        {SignModel::prism, 0xD3, U'♀'},
        {SignModel::prism, 0xD4, U'♂'},
        {SignModel::prism, 0xC2, U'€'},
        {SignModel::bb1036, 0xCC, U'♥'},
        {SignModel::bb1036, 0xD3, U'♂'},
        {SignModel::bb1036, 0xD4, U'♀'},
        {SignModel::bb1036, 0xC2, U'?'},
        {SignModel::classic, 0xCC, U'?'},
        {SignModel::classic, 0xA9, U'°'},
        {SignModel::prism, 0xC3, U'?'}, // no peer names it
        {SignModel::prism, 0xDA, U'?'},
        {SignModel::prism, 0xFF, U'?'},
        {SignModel::prism, 0x7E, U'\u2009'}, // half space
        {SignModel::prism, 0x7F, U'█'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(modelName(c.model) + " byte " + std::to_string(c.byte));
        EXPECT_EQ(shownCharacter(c.byte, c.model), c.shows);
        if (c.shows == U'?') {
            EXPECT_EQ(signGlyph(c.byte, c.model), glyphFor('?'));
        }
    }
    // The 1036 draws at 0xD3 what the Prism draws at 0xD4, and the other way round.
    EXPECT_EQ(signGlyph(0xD3, SignModel::bb1036), signGlyph(0xD4, SignModel::prism));
    EXPECT_EQ(signGlyph(0xD4, SignModel::bb1036), signGlyph(0xD3, SignModel::prism));
}

// A cell in its look, '#' lit and '+' its shadow.
std::string lookPicture(char ch, const CharLook& look, bool compressed = false)
{
    const CellPicture picture = cellPicture(glyphFor(ch), look, compressed);
    std::string out;
    for (int row = 0; row < glyphHeight; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            const unsigned bit = 1u << (picture.width - 1 - column);
            const auto r = static_cast<std::size_t>(row);
            out += (picture.lit[r] & bit) != 0 ? '#' : (picture.shade[r] & bit) != 0 ? '+' : '.';
        }
        out += '\n';
    }
    EXPECT_EQ(cellColumns(look, compressed), picture.width);
    return out;
}

TEST(CharacterLooks, EachLookDrawsTheGlyphItsWay)
{
    CharLook small;
    small.small = true;
    CharLook bold;
    bold.bold = true;
    CharLook doubleWidth;
    doubleWidth.doubleWidth = true;
    CharLook shadow;
    shadow.shadow = true;
    const std::string drawn = lookPicture('E', {}) + "\n" + lookPicture('E', small) + "\n" + lookPicture('E', bold)
        + "\n" + lookPicture('E', doubleWidth) + "\n" + lookPicture('E', shadow) + "\n" + lookPicture('E', {}, true);
    EXPECT_EQ(drawn,
        "#####\n#....\n#....\n####.\n#....\n#....\n#####\n"
        "\n"
        ".....\n.....\n#####\n#....\n####.\n#....\n#####\n"
        "\n"
        "######\n##....\n##....\n#####.\n##....\n##....\n######\n"
        "\n"
        "##########\n##........\n##........\n########..\n##........\n##........\n##########\n"
        "\n"
        "#####.\n#+++++\n#+....\n####..\n#++++.\n#+....\n#####.\n"
        "\n"
        "###\n#..\n#..\n##.\n#..\n#..\n###\n");
}

// Which codes give which look, by model: the Classic has fewer.
TEST(CharacterLooks, CodesGiveLooksByModel)
{
    struct Case {
        std::uint8_t codes;
        SignModel model;
        CharLook look; // small, bold, doubleWidth, shadow
    };
    const std::vector<Case> cases{
        {0, SignModel::prism, {}},
        {1, SignModel::prism, {true, false, false, false}},          // 5 high
        {3, SignModel::prism, {}},                                   // 7 high standard
        {7, SignModel::prism, {false, false, false, true}},          // 7 shadow
        {11, SignModel::prism, {true, true, false, false}},          // 5 wide
        {12, SignModel::prism, {false, true, false, false}},         // 7 wide
        {9, SignModel::prism, {}},                                   // full height standard
        {9, SignModel::bb1036, {false, true, false, false}},         // 7 wide stroke
        {look::wide, SignModel::prism, {false, true, false, false}}, // attribute wide
        {look::doubleWide, SignModel::prism, {false, false, true, false}},
        {look::wideCode, SignModel::prism, {false, false, true, false}}, // 0x12
        {look::shadow, SignModel::prism, {false, false, false, true}},
        {1, SignModel::classic, {true, false, false, false}},
        {5, SignModel::classic, {false, true, false, false}},
        {11, SignModel::classic, {}},
        {7, SignModel::classic, {}},
        {look::wideCode, SignModel::classic, {}},
        {look::shadow, SignModel::classic, {}},
        {look::doubleWide, SignModel::classic, {false, false, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(charLook(c.codes, c.model), c.look) << int(c.codes) << " on " << modelName(c.model);
}

struct Sign {
    SignMemory memory = SignMemory::powerOn();
    std::string log;
    FrameDecoder decoder{memory, [this](const std::string& line) { log += line + "\n"; }};

    explicit Sign(SignModel model = defaultModel)
    {
        memory.model = model;
        decoder.setHostClock([] { return hostNow; });
    }
    void send(const std::string& command) { decoder.feed(head + stx + command + eot); }
    const Page& page() const { return memory.files.at('A').pages.at(0); }
};

// A raw byte and the same character through 0x08 are one character, drawn alike.
TEST(CharacterTable, RawByteAndExtendedCodeAreTheSameCharacter)
{
    for (int byte = 0x80; byte <= 0xD9; ++byte) {
        Sign raw;
        raw.send(std::string("AA\x1b b") + static_cast<char>(byte));
        Sign coded;
        coded.send(std::string("AA\x1b b\x08") + static_cast<char>(byte - 0x60));
        ASSERT_EQ(raw.page().chars.size(), 1u);
        ASSERT_EQ(coded.page().chars.size(), 1u) << coded.log;
        EXPECT_EQ(raw.page().chars[0].ch, coded.page().chars[0].ch) << byte;
        const ShownLine line = expandPage(coded.page(), &coded.memory, coded.memory.clock, CalendarTime{});
        EXPECT_EQ(
            heldFrame(line, 0), heldFrame(expandPage(raw.page(), &raw.memory, raw.memory.clock, CalendarTime{}), 0))
            << byte;
    }
}

TEST(CharacterLooks, CodesInTextSetTheLookOfWhatFollows)
{
    Sign sign;
    sign.send("AA\x1b b"
              "a\x1a"
              "1b\x1a"
              "3c\x1d"
              "71d\x1d"
              "70e\x12"
              "f\x11"
              "g\x1cY00FF00");
    const auto& chars = sign.page().chars;
    ASSERT_EQ(chars.size(), 7u) << sign.log;
    const std::vector<std::uint8_t> looks{0, 1, 3, 3 | look::shadow, 3, 3 | look::wideCode, 3};
    for (std::size_t i = 0; i < chars.size(); ++i)
        EXPECT_EQ(chars[i].look, looks[i]) << chars[i].ch;
    EXPECT_EQ(sign.page().shadowColour, (Rgb{0, 0xFF, 0}));
    EXPECT_EQ(sign.log.find("not drawn"), std::string::npos) << sign.log;
}

// Shadowed text draws its shadow in the 0x1C Y colour, one LED right and down.
TEST(CharacterLooks, ShadowTakesTheShadowColour)
{
    Sign sign;
    sign.send("AA\x1b b\x1c"
              "1\x1cY00FF00\x1a"
              "7I");
    const ShownLine line = expandPage(sign.page(), &sign.memory, sign.memory.clock, CalendarTime{});
    ASSERT_EQ(line.cells.size(), 1u);
    EXPECT_EQ(line.cells[0].width, 7);
    const LedFrame frame = heldFrame(line, 0);
    const int left = heldLeft(line);
    // I: the bar on top (columns 1-3), the stem in column 2; the shadow of the top bar's right end at (4, 1).
    EXPECT_EQ(frame.at(left + 2, 0), palette::red);
    EXPECT_EQ(frame.at(left + 4, 1), (Rgb{0, 0xFF, 0}));
    EXPECT_EQ(frame.at(left + 3, 3), (Rgb{0, 0xFF, 0}));
    EXPECT_EQ(frame.at(left + 2, 3), palette::red);
}

struct Utf8Case {
    std::string name;
    std::string text;
    std::string logged; // empty: no note
};

std::ostream& operator<<(std::ostream& out, const Utf8Case& c) { return out << c.name; }

const std::vector<Utf8Case> utf8Cases{
    {"two_bytes", "caf\xc3\xa9",
        R"(file A: bytes C3 A9 look like UTF-8 "é"; a sign shows them as its characters 0xC3 and 0xA9 ("?°"))"},
    {"three_bytes", "\xe2\x82\xac 5",
        R"(bytes E2 82 AC look like UTF-8 "€"; a sign shows them as its characters 0xE2, 0x82 and 0xAC ("?éΘ"))"},
    {"counted_once_per_write", "\xc3\xa9t\xc3\xa9 \xc2\xb0",
        R"(bytes C3 A9 look like UTF-8 "é"; a sign shows them as its characters 0xC3 and 0xA9 ("?°"); 3 such sequences in this write)"},
    {"control_character_named", "\xc2\x9b",
        R"(bytes C2 9B look like UTF-8 U+009B; a sign shows them as its characters 0xC2 and 0x9B ("€¢"))"},
    {"overlong_form", "\xc0\xaf", ""},
    {"lead_byte_alone", "\xc3 A", ""},
    {"surrogate", "\xed\xa0\x80", ""},
    {"through_the_extended_code", "\x08\x63\x08\x49", ""},
    {"split_by_a_code",
        "\xc3\x07"
        "1\xa9",
        ""},
    {"plain_ascii", "cafe", ""},
};

class Utf8Notes : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Notes, SaidOncePerWriteWithWhatTheSignShows)
{
    const Utf8Case& c = GetParam();
    Sign sign;
    sign.send("AA\x1b b" + c.text);
    if (c.logged.empty()) {
        EXPECT_EQ(sign.log.find("UTF-8"), std::string::npos) << sign.log;
        return;
    }
    EXPECT_NE(sign.log.find(c.logged), std::string::npos) << sign.log;
    EXPECT_EQ(sign.log.find("UTF-8"), sign.log.rfind("UTF-8")) << sign.log;
    // A string write says so too.
    Sign strings;
    strings.send("E$AAU0100FFFF1BL00400000");
    strings.send("G1" + c.text);
    EXPECT_NE(strings.log.find("string 1: " + c.logged.substr(c.logged.find("bytes"))), std::string::npos)
        << strings.log;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, Utf8Notes, ::testing::ValuesIn(utf8Cases), [](const auto& info) { return info.param.name; });

// The log shows the sign's characters, not their bytes.
TEST(CharacterTable, LogShowsWhatTheSignShows)
{
    Sign sign;
    sign.send("AA\x1b bcaf\x82 25\x08I C \xcc~\x7f\\");
    EXPECT_NE(sign.log.find("bytes: café 25° C ♥\u2009█\\\\\n"), std::string::npos) << sign.log;
    Sign classic(SignModel::classic);
    classic.send("AA\x1b b\xcc");
    EXPECT_NE(classic.log.find("bytes: ?\n"), std::string::npos) << classic.log;
}

const nlohmann::json& fileOf(const nlohmann::json& state, const std::string& label)
{
    for (const auto& file : state.at("files")) {
        if (file.at("label") == label)
            return file;
    }
    throw std::runtime_error("no file " + label);
}

// Every kind of insert, filled in the runs as the sign shows it; the codes
// only in the markup; no code's argument in any text.
TEST(StateJson, RunsHoldWhatIsShownAndMarkupTheCodes)
{
    Sign sign;
    sign.send("E$AAU0100FFFF1BL00200000DDL07084000");
    sign.send("E 0930");
    sign.send("E;030724");
    sign.send("ID0102"
              "12\r");
    sign.send("G1\x1c"
              "1abc");
    sign.send("AA\x1b b\x1c"
              "2N=\x10"
              "1 \x13 \x0b"
              "0 \x14"
              "D\x14"
              "E\x08I\xcc");
    const auto json = nlohmann::json::parse(stateJson(sign.memory, hostNow));
    const auto& page = fileOf(json, "A").at("pages").at(0);
    EXPECT_EQ(page.at("text"), "N=   °♥");
    EXPECT_EQ(page.at("markup"), "N={string 1} {time} {date 0} {picture D}{picture E}°♥");
    const nlohmann::json runs = nlohmann::json::array({
        {{"colour", "#00FF00"}, {"text", "N="}},
        {{"colour", "#FF0000"}, {"text", "abc"}},
        {{"colour", "#00FF00"}, {"text", " 9:30AM 03/07/24 E°♥"}},
    });
    EXPECT_EQ(page.at("runs"), runs) << page.dump(2);
    EXPECT_EQ(fileOf(json, "1").at("text"), "abc");
    EXPECT_EQ(fileOf(json, "1").at("markup"), "abc");
    EXPECT_EQ(json.at("model"), "prism");

    Sign weekday;
    weekday.send("AA\x1b b\x0b"
                 "9");
    const auto day = nlohmann::json::parse(stateJson(weekday.memory, hostNow));
    EXPECT_EQ(day.at("files").at(0).at("pages").at(0).at("runs").at(0).at("text"), "TUESDAY");
}

// Thousands of pages calling one long string: the shown text stops at its
// budget and says so, and the file stays small.
TEST(StateJson, ShownTextIsCutAtItsBudget)
{
    Sign sign;
    sign.send("E$AAU1800FFFF1BL40000000");
    sign.send("G1" + std::string(0x4000, 'x'));
    std::string text = "AA\x1b b";
    for (int i = 0; i < 2000; ++i)
        text += "\x10"
                "1\x0c";
    sign.send(text);
    const std::string written = stateJson(sign.memory, hostNow);
    EXPECT_LT(written.size(), 16u * maxShownCells) << "bytes";
    const auto json = nlohmann::json::parse(written);
    const auto& pages = fileOf(json, "A").at("pages");
    ASSERT_EQ(pages.size(), 2000u);
    // 16 pages of 16384 characters fill the budget of 4 x 65536.
    EXPECT_FALSE(pages.at(15).contains("runs_cut"));
    EXPECT_EQ(pages.at(15).at("runs").at(0).at("text").get<std::string>().size(), 0x4000u);
    EXPECT_TRUE(pages.at(16).value("runs_cut", false));
    EXPECT_EQ(pages.at(1999).at("runs"), nlohmann::json::array());
}

} // namespace
} // namespace signemu
