#include "console/bell_tone.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <vector>

#include "console/bell_tone_samples.h"

namespace console {

namespace {

constexpr DWORD sampleRate = 44100;

HWAVEOUT device = nullptr;
WAVEHDR header{};
std::vector<std::int16_t> samples;

} // namespace

bool BellTone::open()
{
    if (device_ == DeviceState::untried) {
        device_ = DeviceState::unavailable;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = sampleRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = sampleRate * format.nBlockAlign;
        if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            return false;
        }
        // The whole tone, generated once: a sine with no click at its ends
        // beyond what a bell would make.
        samples = bellToneSamples(static_cast<int>(sampleRate));
        header.lpData = reinterpret_cast<LPSTR>(samples.data());
        header.dwBufferLength = static_cast<DWORD>(samples.size() * sizeof(std::int16_t));
        if (waveOutPrepareHeader(device, &header, sizeof header) != MMSYSERR_NOERROR) {
            waveOutClose(device);
            return false;
        }
        device_ = DeviceState::open;
    }
    return device_ == DeviceState::open;
}

void BellTone::start()
{
    if (!open()) {
        return;
    }
    // waveOutWrite queues the buffer and returns at once; a tone still
    // playing is cut short so the new one starts now.
    waveOutReset(device);
    waveOutWrite(device, &header, sizeof header);
}

} // namespace console
