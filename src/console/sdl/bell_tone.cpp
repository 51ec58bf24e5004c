#include "console/bell_tone.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/quiet_sound_library.h"

namespace console {

namespace {

// Shared with SDL's audio thread; touched from outside only under SDL_LockAudio.
struct ToneState {
    int sampleRate = 0;
    long samplesLeft = 0;
    double phase = 0.0; // in cycles
};

ToneState tone;

constexpr double amplitude = 0.3 * 32767.0;

extern "C" void fillToneSamples(void*, Uint8* stream, int length)
{
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const int count = length / static_cast<int>(sizeof(std::int16_t));
    const double step = BellTone::frequency / tone.sampleRate;
    for (int i = 0; i < count; ++i) {
        if (tone.samplesLeft > 0) {
            samples[i] = static_cast<std::int16_t>(amplitude * std::sin(2.0 * std::numbers::pi * tone.phase));
            tone.phase = std::fmod(tone.phase + step, 1.0);
            --tone.samplesLeft;
        } else {
            samples[i] = 0;
        }
    }
}

} // namespace

bool BellTone::open()
{
    if (device_ == DeviceState::untried) {
        device_ = DeviceState::unavailable;
        // Without a sound device the tone is skipped; that is no news for
        // standard error.
        platform::quietSoundLibrary();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = 44100;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 1024;
        wanted.callback = fillToneSamples;
        // Passing no "obtained" format makes SDL convert to exactly what we asked for.
        if (SDL_OpenAudio(&wanted, nullptr) != 0) {
            return false;
        }
        tone.sampleRate = wanted.freq;
        SDL_PauseAudio(0);
        device_ = DeviceState::open;
    }
    return device_ == DeviceState::open;
}

void BellTone::start()
{
    if (!open()) {
        return;
    }
    SDL_LockAudio();
    tone.samplesLeft = std::lround(seconds * tone.sampleRate);
    tone.phase = 0.0;
    SDL_UnlockAudio();
}

} // namespace console
