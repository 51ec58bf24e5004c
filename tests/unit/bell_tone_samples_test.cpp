// The Windows bell's sample buffer, checked here since the Windows sound
// device cannot be heard or recorded under Wine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "console/bell_tone_samples.h"

namespace {

// The frequency from the upward zero crossings, first to last.
double frequencyOf(const std::vector<std::int16_t>& samples, int sampleRate)
{
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            first = crossings == 0 ? i : first;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * static_cast<double>(sampleRate) / static_cast<double>(last - first) : 0;
}

TEST(BellToneSamples, Are784HzForAFifthOfASecondAtThirtyPercent)
{
    for (const int sampleRate : {44100, 48000, 22050, 8000}) {
        SCOPED_TRACE(sampleRate);
        const std::vector<std::int16_t> samples = console::bellToneSamples(sampleRate);
        EXPECT_EQ(samples.size(), static_cast<std::size_t>(sampleRate / 5));
        EXPECT_EQ(samples.front(), 0) << "starts without a click";
        EXPECT_NEAR(frequencyOf(samples, sampleRate), 783.99, 0.5);
        int peak = 0;
        for (const std::int16_t sample : samples) {
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        EXPECT_LE(peak, 9831); // 30 % of full scale
        EXPECT_GE(peak, sampleRate >= 22050 ? 9800 : 9000);
    }
}

} // namespace
