#include "memory/show_list.h"

#include <algorithm>

#include "common/hex_digits.h"
#include "memory/sign_clock.h"

namespace signemu {
namespace {

bool hasText(const MemoryFile& file)
{
    return std::any_of(file.pages.begin(), file.pages.end(), [](const Page& page) { return !page.chars.empty(); });
}

// Start and stop are times of day in 10-minute steps; start FF (or FD) is
// always, FE never, and a start equal to its stop always too.
bool hasTimeWindow(const MemoryFile& file)
{
    if (file.startTime == "FF" || file.startTime == "FD" || file.startTime == "FE")
        return false;
    const auto start = parseHex(file.startTime);
    const auto stop = parseHex(file.stopTime);
    return start && stop && *start != *stop;
}

bool withinTimes(const MemoryFile& file, const CalendarTime& now)
{
    if (file.startTime == "FE")
        return false;
    if (!hasTimeWindow(file))
        return true;
    const unsigned minute = static_cast<unsigned>(now.hour * 60 + now.minute);
    const unsigned from = *parseHex(file.startTime) * 10;
    const unsigned to = *parseHex(file.stopTime) * 10;
    return from < to ? minute >= from && minute < to : minute >= from || minute < to;
}

// A sequence run by times, naming a file with text that is shown only part of the day.
bool followsTheClock(const SignMemory& memory)
{
    if (memory.priority || memory.sequence.kind == 'S')
        return false;
    return std::any_of(memory.sequence.labels.begin(), memory.sequence.labels.end(), [&](char label) {
        const MemoryFile* file = memory.find(label, FileType::text);
        return file != nullptr && hasText(*file) && hasTimeWindow(*file);
    });
}

} // namespace

std::vector<ShowEntry> showList(const SignMemory& memory, std::time_t hostNow)
{
    std::vector<ShowEntry> list;
    if (memory.priority) {
        for (const auto& page : memory.priority->pages)
            list.push_back({priorityLabel, &page});
        return list;
    }
    const CalendarTime now = clockAt(memory.clock, hostNow);
    for (const char label : memory.sequence.labels) {
        const MemoryFile* file = memory.find(label, FileType::text);
        if (file == nullptr || !hasText(*file))
            continue;
        if (memory.sequence.kind != 'S' && !withinTimes(*file, now))
            continue;
        for (const auto& page : file->pages) {
            if (list.size() == maxShownPages)
                return list;
            if (!page.chars.empty())
                list.push_back({label, &page});
        }
    }
    return list;
}

namespace {

// An empty sequence that was sent (not made by a configuration) holds the
// display: the first file with text, standing still.
bool displayHeld(const SignMemory& memory)
{
    return !memory.priority && memory.sequence.labels.empty() && !memory.sequence.fromConfiguration;
}

// The first text file that holds text, by label.
void addHeldEntry(const SignMemory& memory, std::vector<ShowEntry>& entries)
{
    for (const auto& [label, file] : memory.files) {
        if (file.type == FileType::text && hasText(file)) {
            entries.push_back(ShowEntry{label, &file.pages.front()});
            return;
        }
    }
}

} // namespace

ShowPages showPages(const SignMemory& memory, std::time_t hostNow)
{
    ShowPages pages;
    pages.entries = showList(memory, hostNow);
    pages.held = displayHeld(memory);
    if (pages.held)
        addHeldEntry(memory, pages.entries);
    pages.timed = !pages.held && followsTheClock(memory);
    return pages;
}

bool showsText(const SignMemory& memory, std::time_t hostNow)
{
    const auto hasChars = [](const Page& page) { return !page.chars.empty(); };
    if (memory.priority)
        return std::any_of(memory.priority->pages.begin(), memory.priority->pages.end(), hasChars);
    if (displayHeld(memory)) {
        return std::any_of(memory.files.begin(), memory.files.end(),
            [](const auto& entry) { return entry.second.type == FileType::text && hasText(entry.second); });
    }
    const CalendarTime now = clockAt(memory.clock, hostNow);
    return std::any_of(memory.sequence.labels.begin(), memory.sequence.labels.end(), [&](char label) {
        const MemoryFile* file = memory.find(label, FileType::text);
        return file != nullptr && hasText(*file) && (memory.sequence.kind == 'S' || withinTimes(*file, now));
    });
}

} // namespace signemu
