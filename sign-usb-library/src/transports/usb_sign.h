// The sign on the USB bus, whichever way this system reaches it.
#pragma once

#include "settings/settings.h"
#include "transports/link.h"

#include <memory>

namespace betabrite {

// Finds, opens and claims the USB sign; tells why and returns null when it cannot.
std::unique_ptr<Link> openUsbSign(const Settings& settings);

} // namespace betabrite
