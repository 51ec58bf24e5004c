/*
 * Keeps the sign's clock as an offset from host seconds plus a separate weekday shift, so it runs
 * at the host's pace while time, date and weekday are set independently. clockAt turns host time
 * into calendar fields through floor division and civil-date arithmetic. Each setter recomputes
 * the offset and then restores the weekday shift, so setting the time or date leaves the shown
 * weekday unchanged. The text helpers format the fields for the time and date inserts, and the
 * minute helpers tell callers when those can change.
 */
#include "memory/sign_clock.h"

#include <array>
#include <cstdio>

namespace signemu {
namespace {

constexpr long long secondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(int year, int month, int day)
{
    // Years are counted from March so the leap day falls at the end; January and February belong
    // to the year before.
    const int y = year - (month <= 2 ? 1 : 0);
    // The extra 399 makes the division round down for negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 146097 days, and 719468 moves day zero to 1970-01-01. For 1970-01-01: y=1969,
    // era=4, yearOfEra=369, dayOfYear=306, dayOfEra=135080, and 584388+135080-719468=0.
    return static_cast<long long>(era) * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil, using the same March-based eras.
void civilFromDays(long long days, int& year, int& month, int& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // The subtractions remove the leap days, so dividing by 365 gives the year within the era.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // mp 0 is March, so mp 10 and 11 are January and February.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds toward minus infinity: floorDiv(-1, 86400) is -1, so one second before 1970 lands on the
// last day of 1969 rather than on day 0.
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

long long signSeconds(const SignClock& clock, std::time_t hostNow)
{
    return static_cast<long long>(hostNow) + clock.offsetSeconds;
}

// Day 0 was a Thursday, hence +4; the double modulo keeps negative days in 0..6, so day -1 gives 3
// (Wednesday).
int plainWeekday(long long days) { return static_cast<int>(((days + 4) % 7 + 7) % 7); }

std::string twoDigits(int value)
{
    char text[4];
    // Only the last two digits are kept, so 123 prints "23"; this is what shortens years.
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

constexpr std::array<const char*, 12> monthNames{
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<const char*, 7> dayNames{
    "SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

} // namespace

CalendarTime clockAt(const SignClock& clock, std::time_t hostNow)
{
    const long long seconds = signSeconds(clock, hostNow);
    const long long days = floorDiv(seconds, secondsPerDay);
    // Stays in 0..86399 even for negative seconds, because `days` was floored.
    const long long inDay = seconds - days * secondsPerDay;
    CalendarTime now;
    civilFromDays(days, now.year, now.month, now.day);
    now.hour = static_cast<int>(inDay / 3600);
    now.minute = static_cast<int>(inDay / 60 % 60);
    now.second = static_cast<int>(inDay % 60);
    // The calendar weekday moved by dayShift; a shift of 0 keeps the date's own weekday.
    now.weekday = ((plainWeekday(days) + clock.dayShift) % 7 + 7) % 7;
    return now;
}

void setTimeOfDay(SignClock& clock, std::time_t hostNow, int hour, int minute)
{
    // Read before the offset moves, because moving it can change the calendar weekday, which the
    // closing setWeekday restores.
    const CalendarTime before = clockAt(clock, hostNow);
    const long long days = floorDiv(signSeconds(clock, hostNow), secondsPerDay);
    // Keeps the sign's current day and replaces the time within it, with seconds set to zero:
    // 14:05 gives days*86400+50700.
    const long long wanted = days * secondsPerDay + hour * 3600LL + minute * 60LL;
    clock.offsetSeconds = wanted - static_cast<long long>(hostNow);
    setWeekday(clock, hostNow, before.weekday);
}

void setDate(SignClock& clock, std::time_t hostNow, int year, int month, int day)
{
    const CalendarTime before = clockAt(clock, hostNow);
    const long long seconds = signSeconds(clock, hostNow);
    // Keeps the time of day and replaces only the date.
    const long long inDay = seconds - floorDiv(seconds, secondsPerDay) * secondsPerDay;
    const long long wanted = daysFromCivil(year, month, day) * secondsPerDay + inDay;
    clock.offsetSeconds = wanted - static_cast<long long>(hostNow);
    setWeekday(clock, hostNow, before.weekday);
}

void setWeekday(SignClock& clock, std::time_t hostNow, int weekday)
{
    const long long days = floorDiv(signSeconds(clock, hostNow), secondsPerDay);
    // For a calendar Thursday (4) set to Monday (1), the shift is ((1-4)%7+7)%7=4, and clockAt
    // gives (4+4)%7=1.
    clock.dayShift = ((weekday - plainWeekday(days)) % 7 + 7) % 7;
}

std::string timeText(const SignClock& clock, const CalendarTime& now)
{
    if (clock.twentyFourHour)
        return twoDigits(now.hour) + ":" + twoDigits(now.minute);
    // Hour 0 shows as 12AM, 12 as 12PM and 14 as 2PM; the 12-hour hour has no leading zero.
    const int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    return std::to_string(hour12) + ":" + twoDigits(now.minute) + (now.hour < 12 ? "AM" : "PM");
}

std::string dateText(const CalendarTime& now, char format)
{
    const std::string mm = twoDigits(now.month);
    const std::string dd = twoDigits(now.day);
    const std::string yy = twoDigits(now.year);
    switch (format) {
    case '0':
        return mm + "/" + dd + "/" + yy;
    case '1':
        return dd + "/" + mm + "/" + yy;
    case '2':
        return mm + "-" + dd + "-" + yy;
    case '3':
        return dd + "-" + mm + "-" + yy;
    case '4':
        return mm + "." + dd + "." + yy;
    case '5':
        return dd + "." + mm + "." + yy;
    case '6':
        return mm + " " + dd + " " + yy;
    case '7':
        return dd + " " + mm + " " + yy;
    case '8':
        // Uses the month's short name and the full year, unlike the two-digit year of the other
        // formats.
        return std::string(monthNames[static_cast<std::size_t>(now.month - 1)]) + "." + dd + ", "
            + std::to_string(now.year);
    case '9':
        return dayNames[static_cast<std::size_t>(now.weekday)];
    default:
        return {};
    }
}

long msToNextMinute(const SignClock& clock, std::time_t hostNow)
{
    const long long seconds = signSeconds(clock, hostNow);
    // intoMinute is 0..59, so at an exact minute boundary the result is 60000, never 0.
    const long long intoMinute = seconds - floorDiv(seconds, 60) * 60;
    return static_cast<long>((60 - intoMinute) * 1000);
}

long long minuteOf(const SignClock& clock, std::time_t hostNow) { return floorDiv(signSeconds(clock, hostNow), 60); }

} // namespace signemu
