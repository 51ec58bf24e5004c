#include "show/sign_show.h"

#include <algorithm>
#include <optional>

#include "common/hex_digits.h"
#include "show/line_drawing.h"
#include "show/page_animation.h"
#include "show/shown_line.h"

namespace signemu {
namespace {

// Automode takes its transitions in turn, so the whole show repeats after this many rounds.
constexpr std::size_t automodeRounds = 12;

bool hasText(const MemoryFile& file)
{
    return std::any_of(file.pages.begin(), file.pages.end(), [](const Page& page) { return !page.chars.empty(); });
}

// Start and stop are times of day in 10-minute steps; start FF is always, FE never.
bool withinTimes(const MemoryFile& file, const CalendarTime& now)
{
    if (file.startTime == "FF" || file.startTime == "FD")
        return true;
    if (file.startTime == "FE")
        return false;
    const auto start = parseHex(file.startTime);
    const auto stop = parseHex(file.stopTime);
    if (!start || !stop || *start == *stop)
        return true;
    const unsigned minute = static_cast<unsigned>(now.hour * 60 + now.minute);
    const unsigned from = *start * 10;
    const unsigned to = *stop * 10;
    return from < to ? minute >= from && minute < to : minute >= from || minute < to;
}

struct Turn {
    const Page* page;
    std::string mode;
    ShownLine line;
    long duration;
};

std::string modeFor(const Page& page, std::size_t entry, std::size_t round)
{
    return page.mode == "o" || page.mode == "d" ? automodeChoice(entry + round) : page.mode;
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

std::optional<ShowEntry> heldEntry(const SignMemory& memory)
{
    for (const auto& [label, file] : memory.files) {
        if (file.type == FileType::text && hasText(file))
            return ShowEntry{label, &file.pages.front()};
    }
    return std::nullopt;
}

// Every turn of one full round of the show; automode rounds repeat only after all its choices came round.
std::vector<Turn> showTurns(
    const std::vector<ShowEntry>& list, const SignMemory& memory, const CalendarTime& now, long& total)
{
    const bool automode = std::any_of(
        list.begin(), list.end(), [](const ShowEntry& e) { return e.page->mode == "o" || e.page->mode == "d"; });
    const std::size_t rounds = automode ? automodeRounds : 1;
    std::vector<Turn> turns;
    total = 0;
    for (std::size_t round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Page& page = *list[i].page;
            Turn turn{&page, modeFor(page, i, round), {}, 0};
            turn.line = expandPage(page, &memory, memory.clock, now, turn.mode == "t");
            turn.duration = pageDurationMs(page, turn.mode, turn.line.size);
            total += turn.duration;
            turns.push_back(std::move(turn));
        }
    }
    return turns;
}

long sooner(long a, long b) { return a < 0 ? b : std::min(a, b); }

TimedFrame turnAt(const std::vector<Turn>& turns, long total, long elapsedMs)
{
    const bool firstPass = elapsedMs < total;
    long at = elapsedMs % total;
    std::size_t index = 0;
    while (at >= turns[index].duration) {
        at -= turns[index].duration;
        ++index;
    }
    const Turn& turn = turns[index];
    LedFrame before;
    if (index > 0 || !firstPass) {
        const Turn& previous = turns[index > 0 ? index - 1 : turns.size() - 1];
        before = leftBehind(previous.mode, previous.line, elapsedMs);
    }
    TimedFrame out = animatePage(*turn.page, turn.mode, turn.line, before, at, elapsedMs);
    // The turn's end changes the picture unless one held message simply stands again.
    const bool standsStill = turns.size() == 1 && turn.mode == "b";
    if (!standsStill)
        out.nextChangeMs = sooner(out.nextChangeMs, turn.duration - at);
    return out;
}

} // namespace

TimedFrame showAt(const SignMemory& memory, long elapsedMs, std::time_t hostNow, Animation animation)
{
    elapsedMs = std::max(0L, elapsedMs);
    const CalendarTime now = clockAt(memory.clock, hostNow);
    std::vector<ShowEntry> list = showList(memory, hostNow);
    const bool held = displayHeld(memory);
    if (held) {
        if (const auto entry = heldEntry(memory))
            list.push_back(*entry);
    }
    TimedFrame out;
    if (list.empty())
        return out;
    if (animation == Animation::firstFrameHeld || held) {
        const ShownLine line = expandPage(*list.front().page, &memory, memory.clock, now);
        out.frame = heldFrame(line, 0);
        out.nextChangeMs = line.size.hasTime ? msToNextMinute(memory.clock, hostNow) : -1;
        return out;
    }
    long total = 0;
    const std::vector<Turn> turns = showTurns(list, memory, now, total);
    out = turnAt(turns, total, elapsedMs);
    const bool anyTime = std::any_of(turns.begin(), turns.end(), [](const Turn& t) { return t.line.size.hasTime; });
    if (anyTime)
        out.nextChangeMs = sooner(out.nextChangeMs, msToNextMinute(memory.clock, hostNow));
    return out;
}

} // namespace signemu
