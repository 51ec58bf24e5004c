#pragma once

#include <cstdint>
#include <vector>

namespace console {

// The whole bell tone as 16-bit mono samples at that rate: a sine of
// BellTone::frequency lasting BellTone::seconds, at 30 % of full scale, for a
// sound device that takes a finished buffer.
std::vector<std::int16_t> bellToneSamples(int sampleRate);

} // namespace console
