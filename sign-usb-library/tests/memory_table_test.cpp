// When a sign's answer to F$ holds the table a memory configuration sets: the rule both the
// read-back and the kept configuration go by, checked against tables as signs list them.
#include "delivery/memory_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TableCase {
    std::string name;
    std::string configured; // the entries after E$, as sent
    std::string answered;   // the entries after E$, as the sign lists them
    std::string difference; // empty: the sign holds the table
    friend void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }
};

class MemoryTable : public testing::TestWithParam<TableCase> {};

TEST_P(MemoryTable, HoldsOrSaysHowItDiffers)
{
    EXPECT_EQ(betabrite::tableDifference(GetParam().configured, GetParam().answered), GetParam().difference);
}

// marqueon's table: text file A, unlocked, 2000 bytes (07D0), shown always (FFFF).
const std::string ours = "AAU07D0FFFF";
// A table of three kinds of file as one sign listed it: text A, string B, a picture D
// (rows 07, columns 07, 8 colours).
const std::string mixed = "AAU0100FF00BBL00200000DDU07074000";

INSTANTIATE_TEST_SUITE_P(Tables, MemoryTable,
    testing::Values(TableCase{"TheSame", ours, ours, ""},
        // A running sign hands the rest of its 30 KB pool to the first file.
        TableCase{"FirstTextFileGrown", ours, "AAU7FF0FFFF", ""},
        TableCase{"FirstTextFileGrownInAMixedTable", mixed, "AAU7500FF00BBL00200000DDU07074000", ""},
        TableCase{"LowerCaseHex", "AAU07d0ffff", "AAU07D0FFFF", ""},
        TableCase{"LowerCaseHexInTheAnswer", ours, "AAU07d0ffff", ""},
        TableCase{"FirstTextFileSmaller", ours, "AAU0100FFFF",
            "file A reads back as 'AAU0100FFFF' where 'AAU07D0FFFF' was configured"},
        TableCase{"LaterFileGrown", mixed, "AAU0100FF00BBL00210000DDU07074000",
            "file B reads back as 'BBL00210000' where 'BBL00200000' was configured"},
        TableCase{"LaterTextFileGrown", ours + "BAU0100FFFF", ours + "BAU0200FFFF",
            "file B reads back as 'BAU0200FFFF' where 'BAU0100FFFF' was configured"},
        TableCase{"FirstPictureGrown", "DDU07074000AAU07D0FFFF", "DDU07084000AAU07D0FFFF",
            "file D reads back as 'DDU07084000' where 'DDU07074000' was configured"},
        TableCase{"AnotherLabel", ours, "BAU07D0FFFF",
            "file B reads back as 'BAU07D0FFFF' where 'AAU07D0FFFF' was configured"},
        TableCase{"LabelsAreCaseSensitive", ours, "aAU07D0FFFF",
            "file a reads back as 'aAU07D0FFFF' where 'AAU07D0FFFF' was configured"},
        TableCase{"AnotherType", ours, "ABU07D0FFFF",
            "file A reads back as 'ABU07D0FFFF' where 'AAU07D0FFFF' was configured"},
        TableCase{
            "Locked", ours, "AAL07D0FFFF", "file A reads back as 'AAL07D0FFFF' where 'AAU07D0FFFF' was configured"},
        TableCase{
            "OtherTimes", ours, "AAU07D0FF00", "file A reads back as 'AAU07D0FF00' where 'AAU07D0FFFF' was configured"},
        TableCase{
            "SizeNotHex", ours, "AAU07G0FFFF", "file A reads back as 'AAU07G0FFFF' where 'AAU07D0FFFF' was configured"},
        TableCase{"OrderSwapped", "AAU07D0FFFFBAU0100FFFF", "BAU0100FFFFAAU07D0FFFF",
            "file B reads back as 'BAU0100FFFF' where 'AAU07D0FFFF' was configured"},
        TableCase{"AFileMore", ours, ours + "BAU0100FFFF", "the sign lists 2 files where 1 were configured"},
        TableCase{"AFileLess", ours + "BAU0100FFFF", ours, "the sign lists 1 files where 2 were configured"},
        TableCase{"Cleared", ours, "", "the sign lists 0 files where 1 were configured"},
        TableCase{
            "NotWholeEntries", ours, "AAU07D0FFF", "it reads back as 'AAU07D0FFF' where 'AAU07D0FFFF' was configured"}),
    [](const auto& info) { return info.param.name; });

} // namespace
