#pragma once

#include <chrono>
#include <string_view>

#include "wire/frame_decoder.h"

namespace signemu {

// A real sign resets its memory after taking a memory configuration and loses whatever
// arrives for a while (peers wait 1-2 s after one). With a busy time above zero this
// models that, so a sender's pacing can be tested; at zero every byte goes through.
class BusySign {
public:
    using Clock = std::chrono::steady_clock;

    BusySign(std::chrono::milliseconds busyTime, FrameDecoder::Log log) : busyTime_(busyTime), log_(std::move(log)) {}

    // The log to give a decoder: passes every line on and notices applied configurations.
    FrameDecoder::Log watching();

    // Hands the decoder what arrived at `now`, less what a busy sign loses; logs the loss.
    void feed(FrameDecoder& decoder, std::string_view bytes, Clock::time_point now);

private:
    std::chrono::milliseconds busyTime_;
    FrameDecoder::Log log_;
    bool configured_ = false;
    Clock::time_point busyUntil_{};
};

} // namespace signemu
