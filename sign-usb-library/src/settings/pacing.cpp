#include "settings/pacing.h"

#include <algorithm>
#include <thread>

namespace betabrite {

bool holdsMemoryConfiguration(const unsigned char* bytes, std::size_t length)
{
    // Every command starts after an STX; the sign reads "E$" there as a memory configuration.
    for (std::size_t i = 0; i + 2 < length; ++i) {
        if (bytes[i] == 0x02 && bytes[i + 1] == 'E' && bytes[i + 2] == '$')
            return true;
    }
    return false;
}

void Pacing::waitForTurn() const
{
    if (sentBefore_)
        std::this_thread::sleep_until(nextAllowed_); // restarts by itself after a signal
}

void Pacing::transmissionEnded(bool configured)
{
    sentBefore_ = true;
    nextAllowed_ = Clock::now() + std::max(gap_, configured ? settle_ : gap_);
}

} // namespace betabrite
