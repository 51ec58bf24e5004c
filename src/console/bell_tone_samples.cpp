/*
 * Builds the whole bell tone in one buffer by sampling the sine directly, for devices that take
 * finished audio rather than pulling samples from a callback.
 */
#include "console/bell_tone_samples.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "console/bell_tone.h"

namespace console {

std::vector<std::int16_t> bellToneSamples(int sampleRate)
{
    constexpr double amplitude = 0.3 * 32767.0;
    // The count is seconds times the rate, rounded: at 44100 Hz, 0.2 s gives 8820 samples, each at
    // most about 9830 from zero.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::lround(BellTone::seconds * sampleRate)));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double time = static_cast<double>(i) / sampleRate;
        samples[i]
            = static_cast<std::int16_t>(amplitude * std::sin(2.0 * std::numbers::pi * BellTone::frequency * time));
    }
    return samples;
}

} // namespace console
