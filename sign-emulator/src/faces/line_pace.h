#pragma once

#include <chrono>
#include <cstddef>

namespace signemu {

// A serial line's pace: bytes cross it, each way on its own, no faster than
// its speed carries them, so a client sees a real line's timing. It is kept in
// turns of a few milliseconds: short enough that a frame arrives as it would,
// long enough that the loop wakes seldom. Unpaced, every byte may go at once.
class LinePace {
public:
    using Clock = std::chrono::steady_clock;

    LinePace(std::chrono::nanoseconds characterTime, bool paced) : characterTime_(characterTime), paced_(paced) {}

    bool paced() const { return paced_; }
    // A new speed or format takes effect with the next bytes.
    void setCharacterTime(std::chrono::nanoseconds characterTime) { characterTime_ = characterTime; }

    // How many bytes the line carries in one turn (at least one); `unpaced` when not paced.
    std::size_t allowance(std::size_t unpaced) const;
    // The line has carried the last bytes that came in (went out) by `now`. The answer is noted:
    // what it held back, msUntilFree wakes the loop for.
    bool inFree(Clock::time_point now) const
    {
        inAskedAt_ = now;
        return !paced_ || now >= inFreeAt_;
    }
    bool outFree(Clock::time_point now) const
    {
        outAskedAt_ = now;
        return !paced_ || now >= outFreeAt_;
    }
    // `bytes` came in (went out) now: the line is busy with them for their time.
    void carriedIn(std::size_t bytes);
    void carriedOut(std::size_t bytes);
    // Milliseconds until the line is free for more in, or out when `outWaiting`, at most `longest`:
    // 0 for a way that was still busy when last asked and is free now, as it may have come free
    // since, and nothing else would wake the loop for it.
    int msUntilFree(int longest, bool outWaiting) const;

private:
    Clock::time_point freeAfter(Clock::time_point freeAt, std::size_t bytes) const;

    std::chrono::nanoseconds characterTime_;
    bool paced_;
    Clock::time_point inFreeAt_{};
    Clock::time_point outFreeAt_{};
    mutable Clock::time_point inAskedAt_{};
    mutable Clock::time_point outAskedAt_{};
};

} // namespace signemu
