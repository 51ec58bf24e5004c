// Reads: the sign answers with what it holds, as a write of the same thing would carry it.

#include "commands/command_runner.h"

#include <cstdio>

#include "common/byte_escape.h"
#include "common/hex_digits.h"

namespace signemu {
namespace {

// Clamped to 0 when the files and pictures already use as much as the pool holds, or more.
unsigned freePoolBytes(const SignMemory& memory)
{
    const unsigned long used = memory.poolUsed();
    return used >= memory.poolBytes ? 0 : static_cast<unsigned>(memory.poolBytes - used);
}

// A read's answer: the command's code, the label asked for, what the file holds.
// Appended: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary at -O3.
std::string readAnswer(char code, std::string_view label, std::string_view held)
{
    // For example, code 'A', label "B" and contents "HI" make "ABHI".
    std::string payload(1, code);
    payload += label;
    payload += held;
    return payload;
}

// Any type that is neither text nor string is reported as 'D'.
char fileTypeCode(FileType type) { return type == FileType::text ? 'A' : type == FileType::string ? 'B' : 'D'; }

std::string configurationPayload(const SignMemory& memory)
{
    // Each file in fileOrder adds its label, a type letter, L or U for locked, its room as four
    // hex digits and its times field.
    std::string payload = "E$";
    for (const char label : memory.fileOrder) {
        const MemoryFile& file = memory.files.at(label);
        payload += label;
        payload += fileTypeCode(file.type);
        payload += file.locked ? 'L' : 'U';
        // As configured, but a first file given the rest of the pool lists all its room.
        payload += hexText(memory.textRoom(file), 4) + file.timesField;
    }
    return payload;
}

} // namespace

void CommandRunner::readText(std::string_view body)
{
    if (body.size() != 1) {
        log_("text read needs exactly one file label; skipped");
        return;
    }
    const MemoryFile* file = memory_.find(body[0], FileType::text);
    // A missing label, or a label of another type, still gets an answer, with empty contents.
    answer("text file " + escapeByte(body[0]), readAnswer('A', body, file ? file->data : std::string_view()));
}

void CommandRunner::readString(std::string_view body)
{
    if (body.size() != 1) {
        log_("string read needs exactly one file label; skipped");
        return;
    }
    const MemoryFile* file = memory_.find(body[0], FileType::string);
    answer("string file " + escapeByte(body[0]), readAnswer('G', body, file ? file->data : std::string_view()));
}

void CommandRunner::readPicture(std::string_view body)
{
    if (body.size() != 1) {
        log_("small dots read needs exactly one file label; skipped");
        return;
    }
    const MemoryFile* file = memory_.find(body[0], FileType::dots);
    // When there is no such dots file, the answer is only 'I' and the label, with no size digits.
    std::string payload = readAnswer('I', body, {});
    if (file)
        payload += hexText(file->rows, 2) + hexText(file->columns, 2) + file->data;
    answer("small dots picture " + escapeByte(body[0]), payload);
}

void CommandRunner::readSpecial(std::string_view body)
{
    if (body.size() != 1) {
        log_("special function read needs exactly one function code; skipped " + std::to_string(body.size())
            + " byte(s)");
        return;
    }
    // Both are worked out before the switch because the time-of-day and general-information
    // answers share them; "%02d%02d" turns 9:05 into "0905".
    const std::string freeBytes = hexText(freePoolBytes(memory_), 4);
    const CalendarTime now = clockAt(memory_.clock, hostClock_());
    char clockDigits[8];
    std::snprintf(clockDigits, sizeof clockDigits, "%02d%02d", now.hour, now.minute);
    switch (body[0]) {
    case '$':
        return answer("memory configuration", configurationPayload(memory_));
    case '.': {
        std::string payload = "E.";
        payload += memory_.sequence.kind;
        payload += memory_.sequence.locked ? 'L' : 'U';
        return answer("run sequence", payload + memory_.sequence.labels);
    }
    case ' ':
        // Answers start with E and then the function code being read.
        return answer("time of day", std::string("E ") + clockDigits);
    case '#':
        // Pool size and free bytes, each as four hex digits, separated by a comma.
        return answer("memory pool size", "E#" + hexText(memory_.poolBytes, 4) + "," + freeBytes);
    case '"':
        // M or S follows the 24-hour setting, and 00 or FF follows the speaker, the same codes
        // that setTimeFormat and setSpeaker accept.
        return answer("general information",
            std::string("E\"") + "SIGNEMU1" + "1226" + clockDigits + (memory_.clock.twentyFourHour ? "M" : "S")
                + (memory_.speakerOn ? "00" : "FF") + hexText(memory_.poolBytes, 4) + "," + freeBytes);
    default:
        // Unsupported codes are only logged; no answer is sent.
        log_("read of special function " + escapeByte(body[0]) + " not answered: not supported");
    }
}

} // namespace signemu
