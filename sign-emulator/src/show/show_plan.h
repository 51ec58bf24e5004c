#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "memory/sign_clock.h"
#include "memory/sign_memory.h"
#include "show/led_frame.h"
#include "show/shown_line.h"

namespace signemu {

// The most cells a plan keeps expanded, over all its pages; the line of a
// page past it is expanded again whenever it is drawn, so a show of many
// long pages stays small. The largest text file's line fits four times over.
inline constexpr std::size_t maxPlannedCells = 4 * maxShownCells;

// The show worked out once from the memory: its pages in turn, each with its
// line and the length of its turn, so that a frame costs a look-up and the
// drawing of the columns on the face, however long the message. A plan reads
// the memory it was made from (pages, strings, pictures), so it is used only
// while it holds: while that memory has not changed and the sign's clock is
// in the same minute.
class ShowPlan {
public:
    // Shows nothing, and holds for no memory.
    ShowPlan() = default;
    ShowPlan(const SignMemory& memory, std::time_t hostNow);

    bool holds(const SignMemory& memory, std::time_t hostNow) const;

    // What the face shows `elapsedMs` after the display last started over,
    // and when that picture next changes (-1: it stays until the memory
    // changes). With firstFrameHeld: the first page, drawn in place.
    TimedFrame frameAt(long long elapsedMs, std::time_t hostNow, Animation animation = Animation::running) const;

    // How long one full turn of the show takes, every page with its
    // transition; 0 when the face stands still (held, or nothing to show).
    long long turnMs() const { return held_ || starts_.empty() ? 0 : starts_.back(); }

private:
    static constexpr std::size_t noLine = static_cast<std::size_t>(-1);

    struct Entry {
        const Page* page = nullptr;
        bool compressed = false;
        LineSize size;
        std::size_t line = noLine; // in lines_; noLine: expanded when drawn
    };

    void planTurns();
    std::string modeOf(std::size_t turn) const;
    // The line of the turn's page; `slot` 0 for the turn on the face, 1 for the one before it.
    const ShownLine& lineOf(std::size_t turn, std::size_t slot) const;
    TimedFrame heldAt(std::time_t hostNow) const;
    TimedFrame turnAt(long long elapsedMs) const;

    const SignMemory* memory_ = nullptr;
    unsigned long changes_ = 0;
    long long minute_ = 0;
    CalendarTime now_;
    bool held_ = false;
    bool followsClock_ = false; // a time or date insert, or files shown only part of the day
    std::vector<Entry> entries_;
    std::vector<ShownLine> lines_;
    // Lines past what the plan keeps, as last expanded for each slot, so the
    // frames of one turn expand its line once.
    mutable std::array<std::size_t, 2> lastEntries_{noLine, noLine};
    mutable std::array<ShownLine, 2> lastLines_;
    // When each turn of one full round starts, the round's length last.
    std::vector<long long> starts_;
};

} // namespace signemu
