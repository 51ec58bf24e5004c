#include "wire/busy_sign.h"

#include <string>

namespace signemu {

FrameDecoder::Log BusySign::watching()
{
    return [this](const std::string& line) {
        // The decoder's line for an applied configuration (a rejected one says otherwise).
        if (line.rfind("memory configured:", 0) == 0)
            configured_ = true;
        log_(line);
    };
}

void BusySign::feed(FrameDecoder& decoder, std::string_view bytes, Clock::time_point now)
{
    if (busyTime_.count() == 0) {
        decoder.feed(bytes);
        return;
    }
    // Byte by byte, so what follows a configuration in the same read is lost too.
    std::size_t lost = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (now < busyUntil_) {
            ++lost;
            continue;
        }
        decoder.feed(bytes.substr(i, 1));
        if (configured_) {
            configured_ = false;
            busyUntil_ = now + busyTime_;
        }
    }
    if (lost > 0) {
        log_("busy after a memory configuration: " + std::to_string(lost) + " byte(s) lost");
    }
}

} // namespace signemu
