// Strings, run sequences, the priority file, the clock and reads, fed to the
// decoder as whole frames written out byte by byte.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <string>
#include <vector>

#include "common/hex_digits.h"
#include "frame_pieces.h"
#include "outputs/state_json.h"
#include "show/line_drawing.h"
#include "show/shown_line.h"
#include "show/sign_show.h"
#include "wire/frame_decoder.h"
#include "wire/reply_frame.h"

namespace signemu {
namespace {

using namespace std::string_literals;

using testing::eot;
using testing::etx;
using testing::head;
using testing::stx;
const std::string esc = "\x1b";
// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr std::time_t hostNow = 1700000000;

std::string frame(const std::string& command) { return head + stx + command + eot; }

// A sign at power-on with a decoder wired to its memory. The members are initialised in the order
// they are declared, so memory and log exist before the decoder that is built from them. Both the
// decoder's log hook and the reply hook capture this, so a Sign must stay where it was made and
// must not be copied or moved. Each log line gets a newline, so tests can search for a whole line
// with find.
struct Sign {
    SignMemory memory = SignMemory::powerOn();
    std::string log;
    std::vector<std::string> replies;
    FrameDecoder decoder{memory, [this](const std::string& line) { log += line + "\n"; }};

    // Pinning the host clock to hostNow makes the sign's clock, and every time or date insert, the
    // same on every run. Each reply is built into a std::string from the view, so what is stored
    // does not depend on the view's storage.
    Sign()
    {
        decoder.setHostClock([] { return hostNow; });
        decoder.setReply([this](std::string_view reply) { replies.emplace_back(reply); });
    }

    // The bytes go straight to the decoder, so one send may carry several commands joined by ETX
    // and STX, as some tests build them by hand.
    void send(const std::string& bytes) { decoder.feed(bytes); }

    // The text of a file's first page with its inserts filled in.
    std::string shown(char label)
    {
        const MemoryFile* file = memory.find(label, FileType::text);
        if (file == nullptr || file->pages.empty())
            return "<none>";
        const ShownLine line = expandPage(file->pages.front(), &memory, memory.clock, clockAt(memory.clock, hostNow));
        std::string text;
        for (const auto& cell : line.cells)
            text += cell.picture != nullptr ? '#' : cell.ch;
        return text;
    }
};

// An LED counts as lit when it differs from a default Rgb. Tests compare these counts, or test
// them against zero, rather than comparing exact frames.
int litCount(const LedFrame& frame)
{
    int lit = 0;
    for (const auto& led : frame.leds)
        lit += led != Rgb{} ? 1 : 0;
    return lit;
}

TEST(StringFiles, InsertFollowsEachUpdateWithoutRestartingTheDisplay)
{
    Sign sign;
    // Label 1 is configured as a string file of 0x20 = 32 bytes; the state JSON test reads size 32
    // and locked back from the same kind of entry.
    sign.send(frame("E$AAU0100FFFF1BL00200000"));
    // The "\x1c" "1" pair comes before the text, and the checks below expect the string called
    // after "Temp: " to take #FF0000. The string's first character lands at cell 6, after the six
    // cells of "Temp: ".
    sign.send(frame("AA" + esc
        + " b\x1c"
          "1Temp: \x10"
          "1F"));
    EXPECT_EQ(sign.shown('A'), "Temp: F") << "an empty string shows nothing";
    // The epoch is taken before the string write, so an unchanged value shows that the write did
    // not reset the display.
    const unsigned long epoch = sign.memory.displayEpoch;
    // At 6000 ms into the show the string is empty, so the face lights fewer LEDs than after "72"
    // is written.
    const LedFrame before = showAt(sign.memory, 6000, hostNow).frame;

    sign.send(frame("G172"));
    EXPECT_EQ(sign.shown('A'), "Temp: 72F");
    EXPECT_EQ(sign.memory.displayEpoch, epoch) << "a string write must not blank or restart the display";
    const LedFrame after = showAt(sign.memory, 6000, hostNow).frame;
    EXPECT_GT(litCount(after), litCount(before));
    // The string takes the colour of the text around its call.
    const ShownLine line = expandPage(
        sign.memory.files.at('A').pages.front(), &sign.memory, sign.memory.clock, clockAt(sign.memory.clock, hostNow));
    EXPECT_EQ(colourName(line.cells[6].colour), "#FF0000");

    // Forty characters exceed the 32 bytes configured for string 1. The whole string is emptied
    // rather than cut, and the page falls back to "Temp: F".
    sign.send(frame("G1" + std::string(40, 'x')));
    EXPECT_EQ(sign.shown('A'), "Temp: F") << "a string longer than its file is emptied";
    EXPECT_NE(sign.log.find("string emptied"), std::string::npos);

    // Label 2 has no entry in the table, so the write is refused and only logged.
    sign.send(frame("G2abc"));
    EXPECT_NE(sign.log.find("not configured as a string file"), std::string::npos);
}

// Three files of held text: which one the face shows at a time.
TEST(RunSequence, CyclesThroughItsFilesInOrder)
{
    Sign sign;
    // Three text files of 0x40 bytes each. Configuring them sets the run sequence to their labels
    // in table order.
    sign.send(frame("E$AAU0040FFFFBAU0040FFFFCAU0040FFFF"));
    EXPECT_EQ(sign.memory.sequence.labels, "ABC") << "a configuration runs its text files in order";
    // One transmission with three text writes, separated by ETX and STX. Each file holds a single
    // held page of a different length.
    sign.send(head + stx + "AA" + esc + " bAAA" + etx + stx + "AB" + esc + " bBBBBB" + etx + stx + "AC" + esc + " bC"
        + etx + eot);
    // The new sequence runs C, A, B. The loop below expects C first, A after one hold, B after
    // two, and C again after three, when the round wraps.
    sign.send(frame("E.SUCAB"));
    ASSERT_EQ(showList(sign.memory, hostNow).size(), 3u);

    // None of these pages has a time or date insert, so expanding with an empty clock and calendar
    // gives the same cells the show draws.
    const auto held = [&](char label) {
        return heldFrame(
            expandPage(sign.memory.files.at(label).pages.front(), &sign.memory, SignClock{}, CalendarTime{}), 0);
    };
    struct At {
        long ms;
        char label;
    };
    // Each moment is 10 ms into a turn. The next change must then come within one hold, since each
    // file is held for holdMs.
    for (const At at : {At{10, 'C'}, At{holdMs + 10, 'A'}, At{2 * holdMs + 10, 'B'}, At{3 * holdMs + 10, 'C'}}) {
        const TimedFrame shown = showAt(sign.memory, at.ms, hostNow);
        EXPECT_TRUE(shown.frame == held(at.label)) << "at " << at.ms << " ms the sign should show file " << at.label;
        EXPECT_GT(shown.nextChangeMs, 0);
        EXPECT_LE(shown.nextChangeMs, holdMs);
    }

    // X names no text file, so only A is left. With one held message and no time insert,
    // nextChangeMs is -1 even at 999999 ms.
    sign.send(frame("E.SUXA"));
    ASSERT_EQ(showList(sign.memory, hostNow).size(), 1u) << "a label that is not a text file is skipped";
    EXPECT_NE(sign.log.find("skipped: X"), std::string::npos) << sign.log;
    EXPECT_EQ(showAt(sign.memory, 999999, hostNow).nextChangeMs, -1) << "one held message stays as it is";
}

TEST(PriorityFile, ShownInsteadOfAllOthersUntilReleased)
{
    Sign sign;
    sign.send(frame("AA" + esc + " bNORMAL"));
    // Label '0' is the priority file. While it holds text, the show list has that file alone.
    sign.send(frame("A0" + esc + " bURGENT"));
    auto list = showList(sign.memory, hostNow);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].label, '0');
    sign.send(frame("E.SUA"));
    EXPECT_EQ(showList(sign.memory, hostNow)[0].label, '0') << "a run sequence does not cancel it";

    // ESC, position and mode with no text still counts as a priority message. The list keeps one
    // entry, and the face is dark.
    sign.send(frame("A0" + esc + " b"));
    list = showList(sign.memory, hostNow);
    ASSERT_EQ(list.size(), 1u) << "ESC position mode with no text is a blank priority message";
    EXPECT_EQ(litCount(showAt(sign.memory, 100, hostNow).frame), 0);

    // "A0" with nothing after it releases the priority file, and file A is shown again.
    sign.send(frame("A0"));
    list = showList(sign.memory, hostNow);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].label, 'A');

    sign.send(frame("A0" + esc + " bURGENT"));
    sign.send(frame("E)A0000"));
    EXPECT_EQ(showList(sign.memory, hostNow)[0].label, 'A') << "a run time table write cancels it";
}

TEST(Clock, TimeDateAndDayAsSentNestedWithoutChecksums)
{
    Sign sign;
    // The reference's worked frame: time 14:05, date 03/07/24, Tuesday.
    sign.send(head + stx + "E 1405" + etx + stx + "E;030724" + etx + stx + "E&3" + etx + eot);
    const CalendarTime now = clockAt(sign.memory.clock, hostNow);
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.month, 3);
    EXPECT_EQ(now.day, 7);
    EXPECT_EQ(now.hour, 14);
    EXPECT_EQ(now.minute, 5);
    EXPECT_EQ(now.weekday, 2);
    // The clock keeps running from the moment it was set: 60 s of host time later it reads minute
    // 6.
    EXPECT_EQ(clockAt(sign.memory.clock, hostNow + 60).minute, 6) << "the clock runs on";

    // A time insert, then date formats 0 and 9 separated by spaces. By default the time reads
    // 2:05PM; after E'M the same time reads 14:05.
    sign.send(frame("AA" + esc
        + " b\x13 \x0b"
          "0 \x0b"
          "9"));
    EXPECT_EQ(sign.shown('A'), "2:05PM 03/07/24 TUESDAY");
    sign.send(frame("E'M"));
    EXPECT_EQ(sign.shown('A'), "14:05 03/07/24 TUESDAY");
    EXPECT_EQ(showAt(sign.memory, 0, hostNow).nextChangeMs, 60000) << "the time insert changes with the minute";

    struct Format {
        char code;
        const char* text;
    };
    for (const Format f : {Format{'0', "03/07/24"}, Format{'1', "07/03/24"}, Format{'2', "03-07-24"},
             Format{'3', "07-03-24"}, Format{'4', "03.07.24"}, Format{'5', "07.03.24"}, Format{'6', "03 07 24"},
             Format{'7', "07 03 24"}, Format{'8', "MAR.07, 2024"}, Format{'9', "TUESDAY"}})
        EXPECT_EQ(dateText(now, f.code), f.text) << "format " << f.code;

    // Hour 25 and minute 61 are both out of range. The whole command is ignored with a log line,
    // and the clock keeps 14:05.
    sign.send(frame("E 2561"));
    EXPECT_NE(sign.log.find("time of day 2561 is not HHMM; ignored"), std::string::npos);
}

TEST(Reads, AnsweredAsASerialSignAnswers)
{
    // The reference's hand-summed reply: STX "GaREAD ME" ETX adds up to 0x027B.
    EXPECT_EQ(replyFrame("GaREAD ME"),
        std::string(20, '\0')
            + "\x01"
              "000\x02GaREAD ME\x03"
              "027B\x04");

    Sign sign;
    // Text file A of 256 bytes, string 1 of 32 bytes, and a small dots picture D of 7 rows by 8
    // columns.
    sign.send(frame("E$AAU0100FFFF1BL00200000DDU07084000"));
    const std::string text = esc
        + " a\x1c"
          "2HELLO";
    sign.send(frame("AA" + text));
    sign.send(frame("G1abc"));
    sign.send(frame("E.SUA"));
    // Six reads in one transmission: text A, string 1, the memory table, the run sequence, the
    // free memory, and the unknown string 9. Each reply is expected in the order asked.
    sign.send(head + stx + "BA" + stx + "H1" + stx + "F$" + stx + "F." + stx + "F#" + stx + "H9" + eot);
    ASSERT_EQ(sign.replies.size(), 6u) << sign.log;
    EXPECT_EQ(sign.replies[0], replyFrame("AA" + text));
    EXPECT_EQ(sign.replies[1], replyFrame("G1abc"));
    EXPECT_EQ(sign.replies[2], replyFrame("E$AAU0100FFFF1BL00200000DDU07084000"));
    EXPECT_EQ(sign.replies[3], replyFrame("E.SUA"));
    // Pool 0x7800; used: 256+11, 32+11, 7*8+11.
    EXPECT_EQ(sign.replies[4], replyFrame("E#7800,7687"));
    EXPECT_EQ(sign.replies[5], replyFrame("G9")) << "an unknown string comes back empty";

    // This decoder is given no reply hook, so a read can only be logged.
    FrameDecoder oneWay(sign.memory, [&](const std::string& line) { sign.log += line + "\n"; });
    oneWay.feed(frame("BA"));
    EXPECT_NE(sign.log.find("not answered: this link has no way back"), std::string::npos);
}

// A read of the table lists the files as configured; a BetaBrite Classic, the one sign seen
// doing so, lists its first text file with the rest of the pool added: the pool less every
// file's and picture's bytes and their 11-byte entries. The sums are worked by hand.
TEST(Reads, TheTableListsTheFirstTextFileWithThePoolsRestOnlyOnAClassic)
{
    struct Case {
        const char* name;
        SignModel model;
        unsigned pool;
        std::vector<std::string> sent;
        std::string listed;
    };
    // A large dots picture named with padding to nine characters, carrying 2000 bytes of data.
    // These count against the pool like a file.
    const std::string picture = "MLOGO     00100040" + std::string(2000, '1');
    const std::vector<Case> cases{
        {"prism: as configured", SignModel::prism, 0x7800, {"E$AAU07D0FFFF"}, "E$AAU07D0FFFF"},
        {"1036: as configured", SignModel::bb1036, 0x7800, {"E$AAU07D0FFFF"}, "E$AAU07D0FFFF"},
        // 30720 - (2000 + 11) = 28709 left; 2000 + 28709 = 30709 = 0x77F5.
        {"classic: marqueon's table", SignModel::classic, 0x7800, {"E$AAU07D0FFFF"}, "E$AAU77F5FFFF"},
        // Power-on: file A of 256. 30720 - 267 = 30453 left; 256 + 30453 = 30709 = 0x77F5.
        {"classic: power-on memory", SignModel::classic, 0x7800, {}, "E$AAU77F5FFFF"},
        // 30720 - (267 + 43 + 7*8+11) = 30343 left; 256 + 30343 = 30599 = 0x7787.
        {"classic: text, string and dots", SignModel::classic, 0x7800, {"E$AAU0100FFFF1BL00200000DDU07084000"},
            "E$AAU7787FFFF1BL00200000DDU07084000"},
        // 30720 - 2 * 267 = 30186 left; 256 + 30186 = 30442 = 0x76EA; the second file as configured.
        {"classic: two text files", SignModel::classic, 0x7800, {"E$AAU0100FFFFBAU0100FFFF"},
            "E$AAU76EAFFFFBAU0100FFFF"},
        // 1024 - 267 = 757 left; 256 + 757 = 1013 = 0x03F5.
        {"classic: the smallest pool", SignModel::classic, 1024, {"E$AAU0100FFFF"}, "E$AAU03F5FFFF"},
        // 30720 - (0x7000 + 11) - (2000 + 11) = 26 left; 0x7000 + 26 = 0x701A.
        {"classic: a picture takes from the rest", SignModel::classic, 0x7800, {"E$AAU7000FFFF", picture},
            "E$AAU701AFFFF"},
        {"classic: a string listed first", SignModel::classic, 0x7800, {"E$1BL00200000AAU0100FFFF"},
            "E$1BL00200000AAU0100FFFF"},
        {"classic: cleared", SignModel::classic, 0x7800, {"E$"}, "E$"},
    };
    // Every case gets a new Sign. Model and pool size are set before any command, so the
    // configuration and the F$ read both see them.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Sign sign;
        sign.memory.model = each.model;
        sign.memory.poolBytes = each.pool;
        for (const auto& command : each.sent)
            sign.send(frame(command));
        sign.send(frame("F$"));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame(each.listed));
    }
}

// The room a Classic lists is room its first file has: text past the configured size is kept,
// and takes from the pool as it is held. Elsewhere the configured size is the limit.
TEST(Reads, AClassicsFirstFileHoldsTheRoomItLists)
{
    struct Case {
        const char* name;
        SignModel model;
        std::string configuration;
        std::size_t kept;    // bytes of the 1003-byte text (ESC, position, mode, 1000 characters) file A keeps
        std::string listed;  // F$
        std::string counted; // F#
    };
    const std::vector<Case> cases{
        // Cut to 256; the pool counts 256 + 11: 30720 - 267 = 30453 = 0x76F5 free.
        {"prism", SignModel::prism, "E$AAU0100FFFF", 256, "E$AAU0100FFFF", "E#7800,76F5"},
        // Kept whole; 30720 - (1003 + 11) = 29706 = 0x740A free; the room is still 30720 - 11 = 0x77F5.
        {"classic", SignModel::classic, "E$AAU0100FFFF", 1003, "E$AAU77F5FFFF", "E#7800,740A"},
        // A second file's room is its own: cut to 256; 30720 - 2 * 267 = 30186 = 0x75EA free.
        {"classic, the second file", SignModel::classic, "E$BAU0100FFFFAAU0100FFFF", 256, "E$BAU76EAFFFFAAU0100FFFF",
            "E#7800,75EA"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Sign sign;
        sign.memory.model = each.model;
        sign.send(frame(each.configuration));
        // 1003 bytes in all: ESC, position, mode and 1000 characters. Only a file cut to its size
        // logs "cut to".
        sign.send(frame("AA" + esc + " b" + std::string(1000, 'x')));
        EXPECT_EQ(sign.memory.files.at('A').data.size(), each.kept);
        EXPECT_EQ(sign.log.find("cut to") != std::string::npos, each.kept != 1003) << sign.log;
        sign.send(frame("F$"));
        sign.send(frame("F#"));
        ASSERT_EQ(sign.replies.size(), 2u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame(each.listed));
        EXPECT_EQ(sign.replies[1], replyFrame(each.counted));
    }
}

// What the display shows, step by step: a memory configuration resets the sign, which stands
// blank until text comes, however alike the new table is; text replacing text leaves no blank
// spell. Each step's line is checked against the drawn face (held text, so any LED lit counts).
TEST(Display, BlankFromAConfigurationUntilTextComes)
{
    struct Step {
        const char* what;
        std::string command;
        const char* line; // the display line the step adds, if any
        bool lit;
    };
    const std::string blank = "display blank: nothing to show";
    const std::string shows = "display shows text";
    const std::vector<Step> steps{
        {"a table at power-on", "E$AAU07D0FFFF1BL00200000", "", false},
        {"the first text", "AA" + esc + " bOLD", "display shows text", true},
        {"a string", "G172", "", true},
        {"the same table again", "E$AAU07D0FFFF1BL00200000", "display blank: nothing to show", false},
        {"new text", "AA" + esc + " bNEW", "display shows text", true},
        {"text over text", "AA" + esc + " bNEWER", "", true},
        {"a table that does not fit, refused", "E$AAU7800FFFF", "", true},
        {"a blank priority message", "A0" + esc + " b", "display blank: nothing to show", false},
        {"the priority file released", "A0", "display shows text", true},
        {"a priority message", "A0" + esc + " bPRI", "", true},
        {"a table under a priority message", "E$AAU07D0FFFF", "", true},
        {"the priority file released onto an empty file", "A0", "display blank: nothing to show", false},
        {"a clear", "E$", "", false},
        {"text for a file the sign lacks", "AA" + esc + " bLOST", "", false},
    };
    // One Sign goes through every step. Each step's expected line and lit face depend on what the
    // steps before left in memory.
    Sign sign;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Only the log lines this step adds are searched, so lines from earlier steps cannot
        // match.
        const std::size_t before = sign.log.size();
        sign.send(frame(step.command));
        const std::string added = sign.log.substr(before);
        // Each find result becomes 0 or 1. A step may add at most one display line, and adds
        // exactly one when step.line is not empty.
        const std::size_t blanks = added.find(blank) != std::string::npos;
        const std::size_t showings = added.find(shows) != std::string::npos;
        EXPECT_EQ(blanks + showings, *step.line ? 1u : 0u) << added;
        if (*step.line) {
            EXPECT_NE(added.find(std::string(step.line) + "\n"), std::string::npos) << added;
        }
        EXPECT_EQ(litCount(showAt(sign.memory, 100, hostNow).frame) > 0, step.lit);
    }
}

TEST(SmallDots, PictureShownWhereTheTextCallsIt)
{
    Sign sign;
    // Picture D is configured as 7 by 8, but the write below sends 3 rows of 8. The picture takes
    // the rows and columns the write gives.
    sign.send(frame("E$AAU0100FFFFDDL07084000"));
    // 3 rows of 8: red edge, a run of four green (0x11, run-1 = 03, pixel 2), amber corner.
    sign.send(head + stx + "ID0308" + "11111111\r"
        + "1\x11"
          "032001\r\n"
        + "3" + etx + eot);
    const MemoryFile& picture = sign.memory.files.at('D');
    ASSERT_EQ(picture.rows, 3u);
    ASSERT_EQ(picture.columns, 8u);
    EXPECT_EQ(std::string(picture.pixels.begin(), picture.pixels.end()),
        std::string("\1\1\1\1\1\1\1\1\1\2\2\2\2\0\0\1\3\0\0\0\0\0\0\0", 24));

    // X, picture D, Y, then a call of picture Q, which does not exist. A missing picture is drawn
    // as its label, so the line reads "X#YQ".
    sign.send(frame("AA" + esc
        + " bX\x14"
          "DY\x14"
          "Q"));
    EXPECT_EQ(sign.shown('A'), "X#YQ") << "a picture that is not there shows its label";
    // X (6 columns) then the picture (8 + 1) then Y then Q: 5+1+8+1+5+1+5 = 26 columns, centred.
    const LedFrame face = showAt(sign.memory, 10, hostNow).frame;
    // The 26 columns are centred by integer division. The picture's first column comes after X's 5
    // columns and one gap, which is 6 columns from the line's left.
    const int left = (matrixColumns - 26) / 2 + 6;
    EXPECT_EQ(face.at(left, 2), (Rgb{0xFF, 0x00, 0x00})) << "top row of the 3-row picture sits on LED row 2";
    // The second row is red, green four times, off twice, then red. So column 1 is green and
    // column 5 is off.
    EXPECT_EQ(face.at(left + 1, 3), (Rgb{0x00, 0xFF, 0x00}));
    EXPECT_EQ(face.at(left + 5, 3), Rgb{});

    // The read sends back each row as plain digits, with the run written out in full and the short
    // third row filled with zeros.
    sign.send(frame("JD"));
    ASSERT_EQ(sign.replies.size(), 1u);
    EXPECT_EQ(sign.replies[0],
        replyFrame("ID0308"
                   "11111111\r"
                   "12222001\r"
                   "30000000\r"));

    // A large dots picture is kept under its name with the padding, and it is never drawn on the
    // face.
    sign.send(frame("MLOGO     00100040" + std::string(16, 'x')));
    ASSERT_EQ(sign.memory.storedPictures.count("LOGO     "), 1u);
    EXPECT_EQ(sign.memory.storedPictures.at("LOGO     ").rows, 16u);
    EXPECT_NE(sign.log.find("large dots picture LOGO     , 16x64 dots, 16 bytes: stored, not drawn"), std::string::npos)
        << sign.log;
}

TEST(StateJson, ShowsStringsSequenceClockAndPictures)
{
    Sign sign;
    sign.send(frame("E$AAU0100FFFF1BL00200000DDL07084000"));
    sign.send(frame("AA" + esc
        + " bT=\x10"
          "1"));
    sign.send(frame("G1abc"));
    sign.send(frame("ID0102"
                    "12\r"));
    sign.send(frame("E 0930"));
    // The JSON is written at hostNow, after the clock was set to 09:30, so the clock reads
    // 09:30:00.
    const std::string written = stateJson(sign.memory, hostNow);
    const auto json = nlohmann::json::parse(written);
    const auto& files = json.at("files");
    ASSERT_EQ(files.size(), 3u) << written;
    // The checks expect string 1 first, then A, then the dots picture D.
    EXPECT_EQ(files.at(0),
        (nlohmann::json{{"label", "1"}, {"type", "string"}, {"size", 32}, {"protection", "locked"}, {"text", "abc"},
            {"markup", "abc"}}))
        << written;
    // In the markup, the call of string 1 is written as {string 1} rather than filled in.
    EXPECT_EQ(files.at(1).at("pages").at(0).at("markup"), "T={string 1}") << written;
    EXPECT_EQ(files.at(2).at("rows"), 1);
    EXPECT_EQ(files.at(2).at("columns"), 2);
    EXPECT_EQ(files.at(2).at("pixels"), nlohmann::json::array({"12"}));
    EXPECT_EQ(json.at("run_sequence").at("kind"), "T");
    EXPECT_EQ(json.at("run_sequence").at("labels"), "A");
    EXPECT_EQ(json.at("showing"), "A");
    EXPECT_EQ(json.at("clock").at("time"), "09:30:00");
    EXPECT_TRUE(json.at("priority").is_null());
}

// The sign's memory is one pool: a configuration that does not fit is
// refused whole and the memory stays as it was; pictures take from the same
// pool and go with the next configuration.
TEST(MemoryPool, ConfigurationsAndPicturesFitThePool)
{
    std::string ninetyFourBigFiles;
    // Labels run from 0x21 to 0x7E. Each is a text file of 0xFFFF bytes, far past any pool.
    for (int i = 0; i < 94; ++i)
        ninetyFourBigFiles += std::string(1, static_cast<char>(0x21 + i)) + "AUFFFFFFFF";
    struct Case {
        const char* name;
        unsigned pool;
        std::string configuration;
        bool taken;
    };
    const std::vector<Case> cases{
        {"just fits: 30709 bytes and an entry's 11", defaultPoolBytes, "E$AAU77F5FFFF", true},
        {"one byte over", defaultPoolBytes, "E$AAU77F6FFFF", false},
        {"dots take rows times columns: 31 x 255", defaultPoolBytes, "E$AAU5800FFFFDDU1FFF4000", true},
        {"ninety-four 64 KB files", defaultPoolBytes, "E$" + ninetyFourBigFiles, false},
        {"a larger pool takes more", 0xFFFF, "E$AAUFFF0FFFF", true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Sign sign;
        sign.memory.poolBytes = each.pool;
        sign.send(frame(each.configuration));
        EXPECT_EQ(sign.log.find("memory configured") != std::string::npos, each.taken) << sign.log;
        EXPECT_EQ(sign.log.find("whole configuration ignored") != std::string::npos, !each.taken) << sign.log;
        if (!each.taken) {
            // A refused table leaves the memory untouched, so file A keeps its power-on size.
            EXPECT_EQ(sign.memory.files.at('A').size, powerOnFileASize) << "the memory stays as it was";
        }
        sign.send(frame("F#"));
        ASSERT_EQ(sign.replies.size(), 1u);
        // Offset 25 skips the 20 NUL bytes, SOH, "000" and STX. The next six characters are "E#"
        // and the pool size in four hex digits.
        EXPECT_EQ(sign.replies[0].substr(20 + 5, 6), "E#" + hexText(each.pool, 4));
    }
}

TEST(MemoryPool, PicturesTakeFromThePoolAndGoWithAConfiguration)
{
    Sign sign;
    // The picture below takes 2000 + 11 = 2011 of the 2037 bytes left, which leaves 26.
    sign.send(frame("E$AAU7000FFFF")); // leaves 0x7800 - 0x7000 - 11 = 2037 bytes
    const std::string big(2000, '1');
    sign.send(frame("MLOGO     00100040" + big));
    EXPECT_EQ(sign.memory.storedPictures.size(), 1u) << sign.log;
    // Rewriting LOGO replaces it, so it is counted once and 26 bytes stay free.
    sign.send(frame("MLOGO     00100040" + big));
    EXPECT_EQ(sign.memory.storedPictures.size(), 1u) << "the same name replaces, it does not add\n" << sign.log;
    sign.send(frame("MMORE     00100040" + big));
    EXPECT_EQ(sign.memory.storedPictures.count("MORE     "), 0u);
    EXPECT_NE(
        sign.log.find("large dots picture MORE     , 2000 bytes: does not fit the 26 bytes free"), std::string::npos)
        << sign.log;
    sign.send(frame("F#"));
    ASSERT_EQ(sign.replies.size(), 1u);
    // 0x001A = 26, the bytes left after file A and LOGO.
    EXPECT_EQ(sign.replies[0].substr(20 + 5, 11), "E#7800,001A");
    // A new configuration drops every stored picture along with the old table.
    sign.send(frame("E$AAU0100FFFF"));
    EXPECT_TRUE(sign.memory.storedPictures.empty()) << "a configuration lays the whole memory out anew";
}

} // namespace
} // namespace signemu
