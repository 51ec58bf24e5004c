// The clock's values at their edges (time of day, date, day of the week,
// the time insert's 12-hour form)
// and a file's start and stop times: in 10-minute steps from midnight, FF
// always, FE never, a window that runs past midnight, and a run sequence
// that shows its files by their times (T, D) or in order whatever they are (S).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoded_sign.h"
#include "memory/show_list.h"
#include "show/shown_line.h"

namespace signemu {
namespace {

using testing::DecodedSign;
using testing::esc;
using testing::fixedHostNow;
using testing::frame;

CalendarTime now(const DecodedSign& sign) { return clockAt(sign.memory.clock, fixedHostNow); }

// File A's first page with its inserts filled in, as the face shows it.
std::string shownText(const DecodedSign& sign)
{
    const ShownLine line
        = expandPage(sign.memory.files.at('A').pages.at(0), &sign.memory, sign.memory.clock, now(sign));
    std::string text;
    for (const auto& cell : line.cells)
        text += cell.ch;
    return text;
}

TEST(ClockEdges, TimeOfDayFromMidnightTo2359)
{
    struct Case {
        const char* sent;
        bool taken;
        int hour = 0;
        int minute = 0;
    };
    const std::vector<Case> cases{
        {"0000", true, 0, 0},
        {"2359", true, 23, 59},
        {"1200", true, 12, 0},
        {"0959", true, 9, 59},
        {"2400", false},
        {"1260", false},
        {"2500", false},
        {"123", false},
        {"12345", false},
        {"12:0", false},
        {"", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sent);
        DecodedSign sign;
        sign.send(frame("E 1111"));
        sign.send(frame(std::string("E ") + each.sent));
        EXPECT_EQ(sign.logHas("is not HHMM; ignored"), !each.taken) << sign.log;
        EXPECT_EQ(now(sign).hour, each.taken ? each.hour : 11);
        EXPECT_EQ(now(sign).minute, each.taken ? each.minute : 11);
    }
}

TEST(ClockEdges, DatesFromTheFirstOfJanuaryToTheLastOfDecember)
{
    struct Case {
        const char* sent;
        bool taken;
        int year = 0;
        int month = 0;
        int day = 0;
    };
    const std::vector<Case> cases{
        {"010100", true, 2000, 1, 1},
        {"123199", true, 2099, 12, 31},
        {"063024", true, 2024, 6, 30},
        {"003124", false},
        {"133124", false},
        {"010024", false},
        {"013224", false},
        {"1231999", false},
        {"12319", false},
        {"12/31/", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sent);
        DecodedSign sign;
        sign.send(frame("E;050505"));
        sign.send(frame(std::string("E;") + each.sent));
        EXPECT_EQ(sign.logHas("is not MMDDYY; ignored"), !each.taken) << sign.log;
        EXPECT_EQ(now(sign).year, each.taken ? each.year : 2005);
        EXPECT_EQ(now(sign).month, each.taken ? each.month : 5);
        EXPECT_EQ(now(sign).day, each.taken ? each.day : 5);
    }
}

TEST(ClockEdges, DaysOfTheWeekFromSundayToSaturday)
{
    struct Case {
        const char* sent;
        const char* shown; // the day of the week insert
    };
    const std::vector<Case> cases{
        {"1", "SUNDAY"},
        {"4", "WEDNESDAY"},
        {"7", "SATURDAY"},
        {"0", nullptr},
        {"8", nullptr},
        {"", nullptr},
        {"12", nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sent);
        DecodedSign sign;
        sign.send(frame("E&3"));
        sign.send(frame(std::string("E&") + each.sent));
        EXPECT_EQ(sign.logHas("is not 1..7; ignored"), each.shown == nullptr) << sign.log;
        EXPECT_EQ(dateText(now(sign), '9'), each.shown != nullptr ? each.shown : "TUESDAY");
    }
}

// The time insert as the face shows it: 12-hour by default, midnight and
// noon as 12 with AM and PM; 24-hour after E'M.
TEST(ClockEdges, TimeInsertTwelveAndTwentyFourHour)
{
    struct Case {
        const char* set;
        const char* twelve;
        const char* twentyFour;
    };
    const std::vector<Case> cases{
        {"0000", "12:00AM", "00:00"},
        {"0005", "12:05AM", "00:05"},
        {"0959", "9:59AM", "09:59"},
        {"1159", "11:59AM", "11:59"},
        {"1200", "12:00PM", "12:00"},
        {"1205", "12:05PM", "12:05"},
        {"1305", "1:05PM", "13:05"},
        {"2359", "11:59PM", "23:59"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.set);
        DecodedSign sign;
        sign.send(frame("AA" + esc + " b\x13"));
        sign.send(frame(std::string("E ") + each.set));
        EXPECT_EQ(shownText(sign), each.twelve);
        sign.send(frame("E'M"));
        EXPECT_EQ(shownText(sign), each.twentyFour);
    }
}

// File A holds text and is given times; the clock is set; is it shown?
// Times are 10-minute steps: 0x48 = 72 is 12:00, 0x4E = 78 is 13:00,
// 0x84 = 132 is 22:00, 0x0C = 12 is 02:00.
TEST(FileTimes, ShownWithinItsTimesByTheSequencesKind)
{
    struct Case {
        const char* name;
        const char* times; // the entry's last four bytes: start and stop
        const char* clock;
        const char* sequence; // sent after the text; "" keeps the one the configuration made (T)
        bool shown;
    };
    const std::vector<Case> cases{
        {"noon to one, at noon", "484E", "1200", "", true},
        {"noon to one, at 12:59", "484E", "1259", "", true},
        {"noon to one, at one", "484E", "1300", "", false},
        {"noon to one, at 11:59", "484E", "1159", "", false},
        {"overnight, at ten at night", "840C", "2200", "", true},
        {"overnight, at 21:59", "840C", "2159", "", false},
        {"overnight, at 23:59", "840C", "2359", "", true},
        {"overnight, at midnight", "840C", "0000", "", true},
        {"overnight, at 01:59", "840C", "0159", "", true},
        {"overnight, at two", "840C", "0200", "", false},
        {"overnight, at noon", "840C", "1200", "", false},
        {"always (FF)", "FF00", "0300", "", true},
        {"always (FFFF)", "FFFF", "1500", "", true},
        {"never (FE)", "FE00", "0300", "", false},
        {"never (FEFE)", "FEFE", "1500", "", false},
        {"start equal to stop: always", "4848", "0300", "", true},
        {"outside its times, sequence T", "484E", "1400", "E.TUA", false},
        {"outside its times, sequence D", "484E", "1400", "E.DUA", false},
        {"inside its times, sequence D", "484E", "1230", "E.DUA", true},
        {"outside its times, sequence S", "484E", "1400", "E.SUA", true},
        {"never, sequence S", "FE00", "1400", "E.SUA", true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DecodedSign sign;
        sign.send(frame(std::string("E$AAU0100") + each.times));
        sign.send(frame("AA" + esc + " bX"));
        sign.send(frame(std::string("E ") + each.clock));
        if (*each.sequence)
            sign.send(frame(each.sequence));
        EXPECT_EQ(!showList(sign.memory, fixedHostNow).empty(), each.shown) << sign.log;
    }
}

} // namespace
} // namespace signemu
