// The memory configuration's entries and the files they make: which entries
// are taken, what a configuration does to the run sequence, and the sizes of
// string and dots files at their edges. Read back as a serial sign answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoded_sign.h"
#include "wire/reply_frame.h"

namespace signemu {
namespace {

using testing::DecodedSign;
using testing::esc;
using testing::frame;

// An entry is label, type, protection (U or L), four hex digits of size and
// four of times or colour status; a configuration with any entry it cannot
// take is ignored whole, and the memory stays as it was (file A of 256 bytes).
TEST(MemoryEntries, ATableIsTakenWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        std::string entries;
        std::string listed; // F$ afterwards
    };
    const std::string powerOn = "E$AAU0100FFFF";
    const std::vector<Case> cases{
        {"unlocked and locked", "AAU0100FFFFBAL0100FFFF", "E$AAU0100FFFFBAL0100FFFF"},
        {"protection neither U nor L", "AAU0100FFFFBAX0100FFFF", powerOn},
        {"protection a blank", "AA 0100FFFF", powerOn},
        {"a blank is a label", "AAU0100FFFF AU0040FFFF", "E$AAU0100FFFF AU0040FFFF"},
        {"a tilde is a label", "~AU0040FFFF", "E$~AU0040FFFF"},
        {"0x7F is no label",
            "AAU0100FFFF\x7f"
            "AU0040FFFF",
            powerOn},
        {"0x1F is no label",
            "\x1f"
            "AU0040FFFF",
            powerOn},
        {"a label twice", "AAU0100FFFFAAU0200FFFF", powerOn},
        {"a label twice, other types", "AAU0100FFFFABL00200000", powerOn},
        {"a cut-off last entry", "AAU0200FFFFBAU01", powerOn},
        {"one byte too many", "AAU0200FFFFX", powerOn},
        {"a size that is not hex", "AAU01G0FFFF", powerOn},
        {"sizes in lower case", "AAU00ffFFFFDDL1f084000", "E$AAU00FFFFFFDDL1F084000"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DecodedSign sign;
        sign.send(frame("E$" + each.entries));
        sign.send(frame("F$"));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame(each.listed)) << sign.log;
        EXPECT_EQ(sign.logHas("ignored"), each.listed == powerOn) << sign.log;
    }
}

// A configuration sets the run sequence anew: by times, unlocked, its text
// files in the order given, not its strings or pictures (a sign read back
// E.TUABC after a table of text files A, B, C and a dots file D).
TEST(MemoryEntries, AConfigurationRunsItsTextFilesInTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> sent;
        std::string sequence; // F. afterwards
    };
    const std::vector<Case> cases{
        {"text, dots and strings", {"E$AAU0100FFFFBAU0100FFFFCAU0100FFFFDDU07084000"}, "E.TUABC"},
        {"strings and dots between texts", {"E$1BL00200000CAU0100FFFFDDU07084000AAU0100FFFF"}, "E.TUCA"},
        {"after a sequence sent locked, in order", {"E$AAU0100FFFFBAU0100FFFF", "E.SLBA", "E$BAU0100FFFFCAU0100FFFF"},
            "E.TUBC"},
        {"a sequence of kind D", {"E$AAU0100FFFFBAU0100FFFF", "E.DUBA"}, "E.DUBA"},
        {"a sequence of kind X is ignored", {"E$AAU0100FFFFBAU0100FFFF", "E.XUBA"}, "E.TUAB"},
        {"a sequence with lock X is ignored", {"E$AAU0100FFFFBAU0100FFFF", "E.SXBA"}, "E.TUAB"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DecodedSign sign;
        for (const auto& command : each.sent)
            sign.send(frame(command));
        sign.send(frame("F."));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame(each.sequence)) << sign.log;
    }
}

// A run sequence names at most 128 files (130 bytes with its kind and lock);
// the rest are cut.
TEST(MemoryEntries, ARunSequenceNamesAtMost128Files)
{
    std::string labels;
    for (int i = 0; i < 129; ++i)
        labels += static_cast<char>('A' + i % 26);
    for (const std::size_t count : {std::size_t{128}, std::size_t{129}}) {
        SCOPED_TRACE(count);
        DecodedSign sign;
        sign.send(frame("E.SU" + labels.substr(0, count)));
        sign.send(frame("F."));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame("E.SU" + labels.substr(0, 128)));
        EXPECT_EQ(sign.logHas("cut to 128"), count == 129) << sign.log;
    }
}

// A string of its file's size is kept; one byte more and the sign empties it.
TEST(MemoryEntries, AStringOfItsFilesSizeIsKept)
{
    struct Case {
        std::string sent;
        std::string read; // H1 afterwards
    };
    const std::vector<Case> cases{
        {"", "G1"},
        {"1234", "G11234"},
        {"12345", "G112345"},
        {"123456", "G1"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sent);
        DecodedSign sign;
        sign.send(frame("E$AAU0100FFFF1BL00050000"));
        sign.send(frame("G1" + each.sent));
        sign.send(frame("H1"));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame(each.read)) << sign.log;
        EXPECT_EQ(sign.logHas("string emptied"), each.sent.size() > 5) << sign.log;
    }
}

// A dots file's size is rows (first two digits) then columns (last two); a
// picture larger than its file is cut to it, and no picture has more than 31
// rows or 255 columns. Pixel codes are 0 to 8; any other is kept unlit.
TEST(MemoryEntries, APictureIsCutToItsFilesRowsAndColumns)
{
    struct Case {
        const char* name;
        std::string file;    // the dots entry's size
        std::string picture; // the I command after its label
        std::string read;    // J afterwards, after the label
    };
    const std::string wide = "0123456781\r";
    std::string tall;
    for (int row = 0; row < 32; ++row)
        tall += std::string(1, static_cast<char>('1' + row % 8)) + "\r";
    std::string tallRead;
    for (int row = 0; row < 31; ++row)
        tallRead += std::string(1, static_cast<char>('1' + row % 8)) + "\r";
    const std::vector<Case> cases{
        {"3 rows of 8: 5 rows of 10 cut", "0308", "050A" + wide + wide + wide + wide + wide,
            "0308"
            "01234567\r01234567\r01234567\r"},
        {"8 rows of 3: 2 rows of 5 cut", "0803",
            "0205"
            "12345\r12345\r",
            "0203"
            "123\r123\r"},
        {"32 rows asked: 31 kept", "2001", "2001" + tall, "1F01" + tallRead},
        {"codes past 8 unlit", "0108",
            "0104"
            "19:8\r",
            "0104"
            "1008\r"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DecodedSign sign;
        sign.send(frame("E$AAU0100FFFFDDU" + each.file + "4000"));
        sign.send(frame("ID" + each.picture));
        sign.send(frame("JD"));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame("ID" + each.read)) << sign.log;
    }
}

// The priority file 0 holds 125 bytes, outside the configured memory; a
// write to either table, run times (E)) or run days (E2), releases it, a run
// sequence does not.
TEST(PriorityFile, HoldsItsHundredAndTwentyFiveBytes)
{
    for (const std::size_t sent : {std::size_t{125}, std::size_t{126}, std::size_t{300}}) {
        SCOPED_TRACE(sent);
        DecodedSign sign;
        const std::string text = esc + " b" + std::string(sent - 3, 'x');
        sign.send(frame("A0" + text));
        sign.send(frame("B0"));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyFrame("A0" + text.substr(0, 125)));
        EXPECT_EQ(sign.logHas("cut to 125 bytes"), sent > 125) << sign.log;
    }
}

TEST(PriorityFile, ReleasedByEitherTableWriteNotByASequence)
{
    struct Case {
        const char* command;
        bool released;
    };
    const std::vector<Case> cases{{"E)A0000", true}, {"E2A08", true}, {"E.SUA", false}, {"G1x", false}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.command);
        DecodedSign sign;
        sign.send(frame("AA" + esc + " bNORMAL"));
        sign.send(frame("A0" + esc + " bURGENT"));
        sign.send(frame(each.command));
        EXPECT_EQ(sign.memory.priority.has_value(), !each.released) << sign.log;
        EXPECT_EQ(sign.logHas("priority file 0 released"), each.released) << sign.log;
    }
}

} // namespace
} // namespace signemu
