#include "faces/line_pace.h"

#include <algorithm>

namespace signemu {
namespace {

constexpr auto paceTurn = std::chrono::milliseconds(10);

int msUntil(LinePace::Clock::time_point due, int longest)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - LinePace::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, longest));
}

} // namespace

std::size_t LinePace::allowance(std::size_t unpaced) const
{
    if (!paced_)
        return unpaced;
    return std::max<std::size_t>(1, static_cast<std::size_t>(paceTurn / characterTime_));
}

// The line was busy until `freeAt` (or idle since); `bytes` more keep it busy for their time.
LinePace::Clock::time_point LinePace::freeAfter(Clock::time_point freeAt, std::size_t bytes) const
{
    const auto now = Clock::now();
    // Within a turn of the last bytes the line runs on from where they ended, so wake-up
    // delays do not add up; after an idle spell it starts afresh now.
    const auto from = now - freeAt <= paceTurn ? freeAt : now;
    return from + characterTime_ * static_cast<long long>(bytes);
}

void LinePace::carriedIn(std::size_t bytes)
{
    if (paced_ && bytes > 0)
        inFreeAt_ = freeAfter(inFreeAt_, bytes);
}

void LinePace::carriedOut(std::size_t bytes)
{
    if (paced_ && bytes > 0)
        outFreeAt_ = freeAfter(outFreeAt_, bytes);
}

int LinePace::msUntilFree(int longest, bool outWaiting) const
{
    if (!paced_)
        return longest;
    // Decided by what the last questions were told, not by the time now.
    int next = longest;
    if (inAskedAt_ < inFreeAt_)
        next = msUntil(inFreeAt_, next);
    if (outWaiting && outAskedAt_ < outFreeAt_)
        next = msUntil(outFreeAt_, next);
    return next;
}

} // namespace signemu
