/*
 * Plans one repeating round of the show from a SignMemory. The constructor measures each page,
 * expands lines within the maxPlannedCells budget, and planTurns records cumulative turn start
 * times. frameAt finds the turn for an elapsed time by binary search, comes in over the picture
 * the previous turn leaves, and reports when to redraw. holds tells whether the plan still matches
 * the memory (same object, change count and minute). lineOf keeps two cached expansions, which it
 * updates inside const methods.
 */
#include "show/show_plan.h"

#include <algorithm>

#include "memory/show_list.h"
#include "show/line_drawing.h"
#include "show/page_animation.h"
#include "show/string_sizes.h"

namespace signemu {
namespace {

// Automode takes its transitions in turn, so the whole show repeats after this many rounds.
constexpr std::size_t automodeRounds = 12;

bool isAutomode(const std::string& mode) { return mode == "o" || mode == "d"; }

// A negative first value counts as no pending change, e.g. sooner(-1, 300) gives 300 and
// sooner(200, 300) gives 200.
long long sooner(long long a, long long b) { return a < 0 ? b : std::min(a, b); }

} // namespace

ShowPlan::ShowPlan(const SignMemory& memory, std::time_t hostNow)
    : memory_(&memory), changes_(memory.changes), minute_(minuteOf(memory.clock, hostNow)),
      now_(clockAt(memory.clock, hostNow))
{
    const ShowPages pages = showPages(memory, hostNow);
    held_ = pages.held;
    followsClock_ = pages.timed;
    StringSizes strings(memory, memory.clock, now_);
    std::size_t kept = 0;
    for (const ShowEntry& shown : pages.entries) {
        Entry entry;
        entry.page = shown.page;
        entry.compressed = shown.page->mode == "t";
        entry.size = measurePage(*entry.page, &memory, memory.clock, now_, entry.compressed, strings);
        // Pages that would push the total past the budget get no stored line; lineOf expands them
        // when their turn comes. Later, smaller pages may still fit.
        if (kept + entry.size.cells <= maxPlannedCells) {
            lines_.push_back(expandPage(*entry.page, &memory, memory.clock, now_, entry.compressed));
            kept += entry.size.cells;
            entry.line = lines_.size() - 1;
        }
        // Any time insert makes the plan follow the clock.
        followsClock_ = followsClock_ || entry.size.hasTime;
        entries_.push_back(entry);
    }
    // Held or empty plans get no turns, and frameAt never calls turnAt for them.
    if (!held_ && !entries_.empty())
        planTurns();
}

// Every turn of one full round of the show; automode rounds repeat only after all its choices came round.
void ShowPlan::planTurns()
{
    const bool automode
        = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return isAutomode(e.page->mode); });
    // With automode, twelve rounds of every entry, so each automode page goes through all its
    // choices. starts_ ends up with turns + 1 values, the last being the round's length.
    const std::size_t turns = entries_.size() * (automode ? automodeRounds : 1);
    starts_.reserve(turns + 1);
    starts_.push_back(0);
    for (std::size_t turn = 0; turn < turns; ++turn) {
        const Entry& entry = entries_[turn % entries_.size()];
        // Each turn is at least 1 ms, so the starts strictly increase and the total is positive.
        starts_.push_back(starts_.back() + pageDurationMs(*entry.page, modeOf(turn), entry.size));
    }
}

bool ShowPlan::holds(const SignMemory& memory, std::time_t hostNow) const
{
    return memory_ == &memory && memory.changes == changes_ && minuteOf(memory.clock, hostNow) == minute_;
}

std::string ShowPlan::modeOf(std::size_t turn) const
{
    const std::size_t entry = turn % entries_.size();
    const std::string& mode = entries_[entry].page->mode;
    // In round r, entry e takes choice e + r, so two automode pages in one round take different
    // choices.
    return isAutomode(mode) ? automodeChoice(entry + turn / entries_.size()) : mode;
}

const ShownLine& ShowPlan::lineOf(std::size_t turn, std::size_t slot) const
{
    const std::size_t index = turn % entries_.size();
    const Entry& entry = entries_[index];
    if (entry.line != noLine)
        return lines_[entry.line];
    // Slot 0 serves the current turn and slot 1 the previous one. A page is re-expanded only when
    // its slot's entry changes, and the returned reference lasts until then.
    if (lastEntries_[slot] != index) {
        lastLines_[slot] = expandPage(*entry.page, memory_, memory_->clock, now_, entry.compressed);
        lastEntries_[slot] = index;
    }
    return lastLines_[slot];
}

TimedFrame ShowPlan::frameAt(long long elapsedMs, std::time_t hostNow, Animation animation) const
{
    if (!entries_.empty() && (animation == Animation::firstFrameHeld || held_))
        return heldAt(hostNow);
    TimedFrame out = entries_.empty() ? TimedFrame{} : turnAt(std::max(0LL, elapsedMs));
    // What is shown may change with the minute, even when nothing is shown now.
    if (followsClock_)
        out.nextChangeMs = sooner(out.nextChangeMs, msToNextMinute(memory_->clock, hostNow));
    return out;
}

// The first page drawn in place, as a held display or a snapshot shows it: never compressed.
TimedFrame ShowPlan::heldAt(std::time_t hostNow) const
{
    const Entry& first = entries_.front();
    ShownLine scratch;
    // Compressed pages and pages without a stored line are expanded here without the compressed
    // flag.
    if (first.compressed || first.line == noLine)
        scratch = expandPage(*first.page, memory_, memory_->clock, now_);
    const ShownLine& line = first.compressed || first.line == noLine ? scratch : lines_[first.line];
    TimedFrame out;
    out.frame = heldFrame(line, 0);
    // Only a time insert changes a held picture.
    out.nextChangeMs = line.size.hasTime ? msToNextMinute(memory_->clock, hostNow) : -1;
    return out;
}

TimedFrame ShowPlan::turnAt(long long elapsedMs) const
{
    const std::size_t turns = starts_.size() - 1;
    const long long total = starts_.back();
    const long long at = elapsedMs % total;
    const auto turn
        = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
    const long long local = at - starts_[turn];
    const std::string mode = modeOf(turn);
    LedFrame before;
    // The first turn of the first round comes in over a blank face; in later rounds it comes in
    // over the last turn of the previous round.
    if (turn > 0 || elapsedMs >= total) {
        const std::size_t previous = (turn > 0 ? turn : turns) - 1;
        // Slot 1 is used so the current turn's line stays cached in slot 0.
        before = leftBehind(modeOf(previous), lineOf(previous, 1), elapsedMs);
    }
    TimedFrame out
        = animatePage(*entries_[turn % entries_.size()].page, mode, lineOf(turn, 0), before, local, elapsedMs);
    // The turn's end changes the picture unless one held message simply stands again.
    const bool standsStill = turns == 1 && mode == "b";
    // Otherwise the turn's end is also a redraw point.
    if (!standsStill)
        out.nextChangeMs = sooner(out.nextChangeMs, starts_[turn + 1] - at);
    return out;
}

} // namespace signemu
