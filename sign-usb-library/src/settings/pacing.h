// Time between transmissions: a real sign drops what comes too close after the previous
// transmission, and resets its memory for a while after taking a memory configuration.
#pragma once

#include <chrono>
#include <cstddef>

namespace betabrite {

// True when the sign would see a memory configuration (special function E$) among the bytes.
bool holdsMemoryConfiguration(const unsigned char* bytes, std::size_t length);

class Pacing {
public:
    using Clock = std::chrono::steady_clock;

    Pacing(std::chrono::milliseconds gap, std::chrono::milliseconds settle) : gap_(gap), settle_(settle) {}

    // Sleeps until the next transmission may start; the first one of a link never waits.
    void waitForTurn() const;
    // The transmission just ended; `configured` when it held a memory configuration.
    void transmissionEnded(bool configured);

private:
    std::chrono::milliseconds gap_;
    std::chrono::milliseconds settle_;
    bool sentBefore_ = false;
    Clock::time_point nextAllowed_{};
};

} // namespace betabrite
