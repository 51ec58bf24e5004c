// What carries over from one page to the next and what a new message starts
// afresh. Inside a message the sign keeps the codes in force as it reads on:
// a new page (0x0C) or line (0x0D) takes the message's position and mode,
// its speed, colour, flashing and the look of its letters. A new message
// (ESC, position, mode) starts in the sign's own colour, standard letters,
// not flashing, at the default speed. A text write replaces the whole file
// and starts the display over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoded_sign.h"
#include "memory/page_text.h"
#include "memory/show_list.h"
#include "wire/reply_frame.h"

namespace signemu {
namespace {

using testing::DecodedSign;
using testing::esc;
using testing::fixedHostNow;
using testing::frame;

const std::vector<Page>& pagesOf(const DecodedSign& sign, char label) { return sign.memory.files.at(label).pages; }

// What a page's first character and the page itself carry.
struct PageLook {
    std::string text;
    char position;
    std::string mode;
    std::string colour;
    bool flash;
    std::uint8_t look;
    std::uint8_t speed;
    bool noHold;
    std::string shadow; // "" without a shadow colour
};

PageLook lookOf(const Page& page)
{
    PageLook seen{pageText(page), page.position, page.mode, "", false, 0, page.speed, page.noHold, ""};
    if (!page.chars.empty()) {
        seen.colour = colourName(page.chars.front().colour);
        seen.flash = page.chars.front().flash();
        seen.look = page.chars.front().look;
    }
    if (page.shadowColour)
        seen.shadow = colourName(Colour::fixed(*page.shadowColour));
    return seen;
}

void expectLook(const PageLook& seen, const PageLook& wanted)
{
    EXPECT_EQ(seen.text, wanted.text);
    EXPECT_EQ(seen.position, wanted.position) << wanted.text;
    EXPECT_EQ(seen.mode, wanted.mode) << wanted.text;
    EXPECT_EQ(seen.colour, wanted.colour) << wanted.text;
    EXPECT_EQ(seen.flash, wanted.flash) << wanted.text;
    EXPECT_EQ(seen.look, wanted.look) << wanted.text;
    EXPECT_EQ(int{seen.speed}, int{wanted.speed}) << wanted.text;
    EXPECT_EQ(seen.noHold, wanted.noHold) << wanted.text;
    EXPECT_EQ(seen.shadow, wanted.shadow) << wanted.text;
}

// The codes, each with its argument.
const std::string red = "\x1c"
                        "1";
const std::string green = "\x1c"
                          "2";
const std::string shadowGreen = "\x1cY00FF00";
const std::string shadowBlue = "\x1cY0000FF";
const std::string flashOn = "\x07"
                            "1";
const std::string flashOff = "\x07"
                             "0";
const std::string fiveHighSet = "\x1a"
                                "1";
const std::string wideCharacters = "\x12";
const std::string wideOn = "\x1d"
                           "01";
const std::string wideOff = "\x1d"
                            "00";
const std::string slowest = "\x15";
const std::string noHold = "\x09";
const std::string newPage = "\x0c";
const std::string newLine = "\x0d";

// One message of codes, more pages of it, perhaps a new message: each page
// as the sign reads it.
TEST(CarryOver, PagesKeepTheCodesInForceANewMessageStartsAfresh)
{
    const std::uint8_t fiveHighDoubleWide = 1 | look::wideCode; // set 1, then wide characters
    const std::uint8_t wide = look::wide;                       // attribute 0
    struct Case {
        const char* name;
        std::string codes; // after ESC '"' 'c' at the start of the text
        std::vector<PageLook> pages;
    };
    const char top = '"';
    const char middle = ' ';
    const std::vector<Case> cases{
        {"colour, flash and a new page and line", red + flashOn + "X" + newPage + "Y" + newLine + "Z",
            {{"X", top, "c", "#FF0000", true, 0, 0, false, ""}, {"Y", top, "c", "#FF0000", true, 0, 0, false, ""},
                {"Z", top, "c", "#FF0000", true, 0, 0, false, ""}}},
        {"flash stopped on the next page", flashOn + "X" + newPage + flashOff + "Y",
            {{"X", top, "c", "autocolour", true, 0, 0, false, ""},
                {"Y", top, "c", "autocolour", false, 0, 0, false, ""}}},
        {"letters' look across a page", fiveHighSet + wideCharacters + "X" + newPage + "Y",
            {{"X", top, "c", "autocolour", false, fiveHighDoubleWide, 0, false, ""},
                {"Y", top, "c", "autocolour", false, fiveHighDoubleWide, 0, false, ""}}},
        {"wide across a page, then off", wideOn + "X" + newPage + "Y" + wideOff + "Z",
            {{"X", top, "c", "autocolour", false, wide, 0, false, ""},
                {"YZ", top, "c", "autocolour", false, wide, 0, false, ""}}},
        {"speed and no hold across a page", slowest + noHold + "X" + newPage + "Y",
            {{"X", top, "c", "autocolour", false, 0, 1, true, ""},
                {"Y", top, "c", "autocolour", false, 0, 1, true, ""}}},
        {"shadow colour across a page", shadowGreen + "X" + newPage + "Y",
            {{"X", top, "c", "autocolour", false, 0, 0, false, "#00FF00"},
                {"Y", top, "c", "autocolour", false, 0, 0, false, "#00FF00"}}},
        {"a new message starts afresh",
            green + flashOn + fiveHighSet + wideCharacters + wideOn + slowest + noHold + shadowBlue + "X" + esc + " bY",
            {{"X", top, "c", "#00FF00", true, static_cast<std::uint8_t>(fiveHighDoubleWide | wide), 1, true, "#0000FF"},
                {"Y", middle, "b", "autocolour", false, 0, 0, false, ""}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DecodedSign sign;
        sign.send(frame("AA" + esc + "\"c" + each.codes));
        const auto& pages = pagesOf(sign, 'A');
        ASSERT_EQ(pages.size(), each.pages.size()) << sign.log;
        for (std::size_t i = 0; i < pages.size(); ++i)
            expectLook(lookOf(pages[i]), each.pages[i]);
    }
}

// Text before any ESC is shown in automode; a message with no text before
// the next ESC is a (blank) page of its own, which takes its turn.
TEST(CarryOver, TextWithoutAModeAndAModeWithoutText)
{
    DecodedSign sign;
    sign.send(frame("AAHELLO"));
    ASSERT_EQ(pagesOf(sign, 'A').size(), 1u);
    EXPECT_EQ(pagesOf(sign, 'A')[0].mode, "o");

    sign.send(frame("AA" + esc + " b" + esc + "\"aHI"));
    const auto& pages = pagesOf(sign, 'A');
    ASSERT_EQ(pages.size(), 2u) << sign.log;
    EXPECT_EQ(pages[0].mode, "b");
    EXPECT_TRUE(pages[0].chars.empty());
    EXPECT_EQ(pages[1].mode, "a");
    EXPECT_EQ(pages[1].position, '"');
    EXPECT_EQ(pageText(pages[1]), "HI");
}

// A text write replaces the file whole and starts the display over; a bare
// write (A and the label) empties it; a soft reset starts the display over
// and keeps the memory. A string write changes the text in place.
TEST(CarryOver, TextWritesReplaceTheFileAndStartTheDisplayOver)
{
    struct Step {
        const char* what;
        std::string command;
        bool startsOver;
        std::string fileA; // B read of file A afterwards, after "AA"
        std::size_t pagesShown;
    };
    const std::vector<Step> steps{
        {"three pages", "AA" + esc + " bONE\x0cTWO" + esc + " aTHREE", true, esc + " bONE\x0cTWO" + esc + " aTHREE", 3},
        {"one page replaces them", "AA" + esc + " bFOUR", true, esc + " bFOUR", 1},
        {"a string", "G1xy", false, esc + " bFOUR", 1},
        {"the same text again", "AA" + esc + " bFOUR", true, esc + " bFOUR", 1},
        {"a soft reset", "E,", true, esc + " bFOUR", 1},
        {"a bare write", "AA", true, "", 0},
    };
    DecodedSign sign;
    sign.send(frame("E$AAU0100FFFF1BL00200000"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const unsigned long epoch = sign.memory.displayEpoch;
        sign.send(frame(step.command));
        EXPECT_EQ(sign.memory.displayEpoch != epoch, step.startsOver);
        EXPECT_EQ(showList(sign.memory, fixedHostNow).size(), step.pagesShown);
        sign.replies.clear();
        sign.send(frame("BA"));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame("AA" + step.fileA));
    }
    EXPECT_EQ(sign.memory.files.at('1').data, "xy") << "a soft reset keeps the memory";
}

} // namespace
} // namespace signemu
