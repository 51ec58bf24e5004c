#pragma once

#include <ctime>
#include <string>

namespace signemu {

// The sign's own clock: it runs at the host's pace from whatever time, date
// and day a sender set.
struct SignClock {
    long long offsetSeconds = 0; // the sign's calendar time = host UTC seconds + offset
    int dayShift = 0;            // the day of the week is set apart from the date
    bool twentyFourHour = false; // time format: 'M' 24-hour, 'S' 12-hour with AM/PM
};

struct CalendarTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4; // 0 = Sunday
};

CalendarTime clockAt(const SignClock& clock, std::time_t hostNow);

void setTimeOfDay(SignClock& clock, std::time_t hostNow, int hour, int minute);
// `year` is the full year; the shown day of the week stays as it was.
void setDate(SignClock& clock, std::time_t hostNow, int year, int month, int day);
// 0 = Sunday.
void setWeekday(SignClock& clock, std::time_t hostNow, int weekday);

// What the time insert shows: "14:05" (24-hour) or "2:05PM".
std::string timeText(const SignClock& clock, const CalendarTime& now);
// What the date insert shows in format '0'..'9'; empty for any other format.
std::string dateText(const CalendarTime& now, char format);
// Milliseconds until the shown minute changes.
long msToNextMinute(const SignClock& clock, std::time_t hostNow);
// Minutes since 1970 on the sign's clock. What its time and date inserts show,
// and which files are within their start and stop times, changes only with it.
long long minuteOf(const SignClock& clock, std::time_t hostNow);

} // namespace signemu
