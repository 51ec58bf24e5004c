// Special functions: the clock, the speaker, tables and the soft reset. The
// memory configuration and the run sequence have a file of their own.

#include "commands/command_runner.h"

#include <optional>

#include "common/byte_escape.h"

namespace signemu {
namespace {

// Returns nothing if any byte is not a digit; callers pass exactly four or six digits, so the
// value stays within 999999.
std::optional<int> decimal(std::string_view digits)
{
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

void CommandRunner::specialFunction(std::string_view body)
{
    if (body.empty()) {
        log_("special function without a code; skipped");
        return;
    }
    // The first byte picks the function and the rest is its data.
    const std::string_view data = body.substr(1);
    switch (body[0]) {
    case '$':
        return configureMemory(data);
    case '.':
        return runSequence(data);
    case ' ':
        return setTime(data);
    case ';':
        return setDate(data);
    case '&':
        return setWeekday(data);
    case '\'':
        return setTimeFormat(data);
    case '!':
        return setSpeaker(data);
    case '(':
        // A tone is only logged, and what the log says depends on the speaker setting.
        log_("tone " + escapeBytes(data) + (memory_.speakerOn ? " (not sounded: no speaker here)" : " (speaker off)"));
        return;
    case ')':
    // Both table codes go to noteTable, which tells them apart by this code.
    case '2':
        return noteTable(body[0], data);
    case ',':
        // Memory is left as it is; only the display is flagged to change.
        changed(true);
        log_("soft reset: the display starts over, memory kept");
        return;
    default:
        log_("special function " + escapeByte(body[0]) + " not understood; skipped " + std::to_string(body.size())
            + " byte(s)");
    }
}

void CommandRunner::setTime(std::string_view digits)
{
    // Exactly four digits, read as HHMM: "1430" sets 14:30, while "2460" is rejected because 60 is
    // over 59.
    const auto value = digits.size() == 4 ? decimal(digits) : std::nullopt;
    if (!value || *value / 100 > 23 || *value % 100 > 59) {
        log_("time of day " + escapeBytes(digits) + " is not HHMM; ignored");
        return;
    }
    signemu::setTimeOfDay(memory_.clock, hostClock_(), *value / 100, *value % 100);
    changed(false);
    log_("time of day set: " + std::string(digits.substr(0, 2)) + ":" + std::string(digits.substr(2, 2)));
}

void CommandRunner::setDate(std::string_view digits)
{
    const auto value = digits.size() == 6 ? decimal(digits) : std::nullopt;
    // MMDDYY: "123125" gives month 12, day 31 and year 2025. Any day from 1 to 31 passes, whatever
    // the month.
    const int month = value ? *value / 10000 : 0;
    const int day = value ? *value / 100 % 100 : 0;
    if (!value || month < 1 || month > 12 || day < 1 || day > 31) {
        log_("date " + escapeBytes(digits) + " is not MMDDYY; ignored");
        return;
    }
    // The two-digit year is taken as 20YY.
    signemu::setDate(memory_.clock, hostClock_(), 2000 + *value % 100, month, day);
    changed(false);
    // The log shows the date as the clock reads it back after it has been set.
    log_("date set: " + dateText(clockAt(memory_.clock, hostClock_()), '8'));
}

void CommandRunner::setWeekday(std::string_view digit)
{
    if (digit.size() != 1 || digit[0] < '1' || digit[0] > '7') {
        log_("day of week " + escapeBytes(digit) + " is not 1..7; ignored");
        return;
    }
    // '1'..'7' are passed on as 0..6.
    signemu::setWeekday(memory_.clock, hostClock_(), digit[0] - '1');
    changed(false);
    log_("day of week set: " + dateText(clockAt(memory_.clock, hostClock_()), '9'));
}

void CommandRunner::setTimeFormat(std::string_view code)
{
    // Only a single S or M is accepted; M turns on 24-hour time.
    if (code != "S" && code != "M") {
        log_("time format " + escapeBytes(code) + " is not S or M; ignored");
        return;
    }
    memory_.clock.twentyFourHour = code == "M";
    changed(false);
    log_(std::string("time format set: ") + (code == "M" ? "24-hour" : "12-hour AM/PM"));
}

void CommandRunner::setSpeaker(std::string_view code)
{
    // 00 turns the speaker on and FF turns it off, the same codes the general-information read
    // reports.
    if (code != "00" && code != "FF") {
        log_("speaker setting " + escapeBytes(code) + " is not 00 or FF; ignored");
        return;
    }
    memory_.speakerOn = code == "00";
    changed(false);
    log_(std::string("speaker ") + (memory_.speakerOn ? "on" : "off"));
}

// Run time and run day tables are noted, not applied; they cancel a priority message on the sign.
void CommandRunner::noteTable(char code, std::string_view data)
{
    log_(std::string(code == ')' ? "run time table " : "run day table ") + escapeBytes(data)
        + " noted; times are not applied");
    // The priority file is released only if one is held; otherwise the table is just noted.
    if (memory_.priority) {
        memory_.priority.reset();
        changed(true);
        log_("priority file 0 released by the table write");
    }
}

} // namespace signemu
