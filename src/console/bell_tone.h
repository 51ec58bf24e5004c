#pragma once

namespace console {

// The bell byte's tone: 783.99 Hz for 0.2 s through the sound card. The
// audio device is opened at the first bell; where none opens the bell stays
// silent and nothing fails.
class BellTone {
public:
    static constexpr double frequency = 783.99;
    static constexpr double seconds = 0.2;

    BellTone() = default;
    BellTone(const BellTone&) = delete;
    BellTone& operator=(const BellTone&) = delete;

    // Starts the tone and returns at once.
    void start();

private:
    bool open();

    enum class DeviceState { untried, open, unavailable };
    DeviceState device_ = DeviceState::untried;
};

} // namespace console
