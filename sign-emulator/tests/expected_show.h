#pragma once

// The show a sign gives for a few pages in one mode, worked out from the
// modes' definitions (mode_definitions.h) rather than taken from the
// emulator: which turn is on at a moment, whether the face must be dark or
// lit then, and when its picture next changes.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "mode_definitions.h"

namespace signemu::testing {

inline constexpr int faceColumns = 80;

// A page as a test wrote it: its letters (none: it shows nothing) and whether it pauses.
struct PageShape {
    std::string letters;
    bool pause = true;
};

enum class Lit { dark, lit, either };

struct Moment {
    Lit lit = Lit::dark;
    long nextChangeMs = -1; // -1: the picture stays until the memory changes
};

// Letters are five columns and a gap (three and a gap in compressed rotate), no gap after the last.
inline int lineWidth(const PageShape& page, bool compressed)
{
    const int cells = static_cast<int>(page.letters.size());
    return cells == 0 ? 0 : cells * (compressed ? 4 : 6) - 1;
}

// Slide takes each character from the face's right edge to its place on the centred line.
inline long slideColumns(const PageShape& page)
{
    const int left = (faceColumns - lineWidth(page, false)) / 2;
    long columns = 0;
    for (std::size_t i = 0; i < page.letters.size(); ++i)
        columns += faceColumns - (left + 6 * static_cast<int>(i));
    return columns;
}

// A page's turn in a mode; a page that shows nothing, with no pause, still takes a millisecond.
inline long turnMs(const ModeDefinition& mode, const PageShape& page)
{
    const long pause = page.pause ? pauseMs : 0;
    long ms = pause;
    switch (mode.kind) {
    case TurnKind::rotate:
        ms = (lineWidth(page, mode.mode == "t") + faceColumns) * rotateColumnMs;
        break;
    case TurnKind::transition:
        ms = mode.steps * mode.stepMs + pause;
        break;
    case TurnKind::explodes:
        ms = pause + explodeSteps * explodeStepMs;
        break;
    case TurnKind::slides:
        ms = slideColumns(page) * slideColumnMs + pause;
        break;
    case TurnKind::graphic:
        ms = graphicPictureMs + pause;
        break;
    default:
        break;
    }
    return std::max(1L, ms);
}

class ExpectedShow {
public:
    ExpectedShow(const std::string& mode, const std::vector<PageShape>& pages)
    {
        const bool automode = modeDefinition(mode).kind == TurnKind::automode;
        const std::size_t rounds = automode ? automodeTransitions().size() : 1;
        for (std::size_t round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < pages.size(); ++i) {
                const std::string& drawn
                    = automode ? automodeTransitions()[(i + round) % automodeTransitions().size()] : mode;
                Turn turn{pages[i], &modeDefinition(drawn), roundMs_, 0};
                turn.ms = turnMs(*turn.mode, turn.page);
                roundMs_ += turn.ms;
                turns_.push_back(turn);
            }
        }
        standsStill_ = turns_.size() == 1 && turns_.front().mode->kind == TurnKind::stands;
    }

    long roundMs() const { return roundMs_; }

    // When each turn of the first two rounds starts.
    std::vector<long> turnStarts() const
    {
        std::vector<long> starts;
        for (const long round : {0L, roundMs_}) {
            for (const Turn& turn : turns_)
                starts.push_back(round + turn.startMs);
        }
        return starts;
    }

    Moment at(long elapsedMs) const
    {
        if (turns_.empty())
            return {};
        const long at = elapsedMs % roundMs_;
        std::size_t index = 0;
        while (index + 1 < turns_.size() && turns_[index + 1].startMs <= at)
            ++index;
        const Turn& turn = turns_[index];
        const long local = at - turn.startMs;
        // The first turn of all comes in over a dark face.
        const bool firstOfAll = index == 0 && elapsedMs < roundMs_;
        const Turn& previous = turns_[(index + turns_.size() - 1) % turns_.size()];
        const bool overLetters = !firstOfAll && leavesLetters(previous);
        Moment moment = within(turn, local, elapsedMs, overLetters);
        if (!standsStill_) {
            const long turnEnds = turn.ms - local;
            moment.nextChangeMs = moment.nextChangeMs < 0 ? turnEnds : std::min(moment.nextChangeMs, turnEnds);
        }
        return moment;
    }

private:
    struct Turn {
        PageShape page;
        const ModeDefinition* mode;
        long startMs;
        long ms;
    };

    // Rotate takes the text off the face and explode blows it away; the others leave it standing.
    static bool leavesLetters(const Turn& turn)
    {
        return !turn.page.letters.empty() && turn.mode->kind != TurnKind::rotate
            && turn.mode->kind != TurnKind::explodes;
    }

    static long untilNext(long periodMs, long ms) { return periodMs - ms % periodMs; }

    // The moment `local` ms into a turn, `elapsedMs` into the show, before the turn's end is taken into account.
    static Moment within(const Turn& turn, long local, long elapsedMs, bool overLetters)
    {
        const bool letters = !turn.page.letters.empty();
        const Lit stands = letters ? Lit::lit : Lit::dark;
        const long pause = turn.page.pause ? pauseMs : 0;
        switch (turn.mode->kind) {
        case TurnKind::rotate: {
            const int left = faceColumns - static_cast<int>(local / rotateColumnMs);
            const bool whole = left >= 0 && left + lineWidth(turn.page, turn.mode->mode == "t") <= faceColumns;
            return {letters ? (whole ? Lit::lit : Lit::either) : Lit::dark, untilNext(rotateColumnMs, local)};
        }
        case TurnKind::stands:
            return {stands, -1};
        case TurnKind::flashes:
            return {letters && (elapsedMs / flashHalfMs) % 2 == 0 ? Lit::lit : Lit::dark,
                untilNext(flashHalfMs, elapsedMs)};
        case TurnKind::transition: {
            const ModeDefinition& mode = *turn.mode;
            if (local >= mode.steps * mode.stepMs)
                return {stands, -1};
            // The last step shows the page whole; before it, the new picture over the old one.
            const bool last = local / mode.stepMs + 1 == mode.steps;
            const Lit lit = last || (!letters && !overLetters) ? stands : Lit::either;
            return {lit, untilNext(mode.stepMs, local)};
        }
        case TurnKind::explodes:
            if (local < pause)
                return {stands, pause - local};
            return {letters ? Lit::either : Lit::dark, untilNext(explodeStepMs, local - pause)};
        case TurnKind::slides:
            if (local < slideColumns(turn.page) * slideColumnMs)
                return {letters ? Lit::either : Lit::dark, untilNext(slideColumnMs, local)};
            return {stands, -1};
        case TurnKind::twinkles:
            return {stands, untilNext(twinkleMs, elapsedMs)};
        case TurnKind::cyclesColours:
            return {stands, untilNext(colourMoveMs, elapsedMs)};
        case TurnKind::graphic:
            // The picture's colours move on as it plays.
            if (local < graphicPictureMs)
                return {Lit::lit, std::min(untilNext(colourMoveMs, elapsedMs), graphicPictureMs - local)};
            return {stands, -1};
        case TurnKind::automode:
            break;
        }
        return {Lit::either, -1};
    }

    std::vector<Turn> turns_;
    long roundMs_ = 0;
    bool standsStill_ = false; // one page in hold mode: its picture never changes
};

} // namespace signemu::testing
