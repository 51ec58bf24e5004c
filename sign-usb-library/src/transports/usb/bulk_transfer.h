// One frame through the sign's bulk OUT endpoint, and why a transfer failed.
#pragma once

#include "transports/usb/claimed_sign.h"

#include <cstddef>

namespace betabrite {

struct Transfer {
    int result = 0;       // libusb's result; 0 when the frame went out whole
    std::size_t sent = 0; // bytes of the frame the sign took
};

// Sends the frame, then an empty packet when it fills its last packet exactly, so the
// sign sees where it ends.
Transfer transferFrame(const ClaimedSign& sign, const unsigned char* bytes, std::size_t length, unsigned timeoutMs);

// Tells why the transfer failed; clears a stalled endpoint so the next frame has a chance.
void reportFailedTransfer(const ClaimedSign& sign, const Transfer& transfer, std::size_t length, unsigned timeoutMs);

} // namespace betabrite
