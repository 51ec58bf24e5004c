// Bringing back a sign that was silent or failing at the link's first transfer: one reset,
// and taking it over again should it come back as a new device.
#pragma once

#include "settings/settings.h"
#include "transports/usb/bulk_transfer.h"
#include "transports/usb/claimed_sign.h"

#include <memory>

namespace betabrite {

// Tells why the sign is reset and resets it. True when it is ready for the frame once more,
// `sign` then being the same or the one that came back in its place; null when it is gone.
bool resetForRetry(libusb_context* context, std::unique_ptr<ClaimedSign>& sign, const Transfer& failed,
    std::size_t length, const Settings& settings);

} // namespace betabrite
