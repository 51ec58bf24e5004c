// A sign behind a serial device server: raw bytes over TCP (socket://HOST:PORT).
#pragma once

#include "settings/settings.h"
#include "transports/link.h"

#include <memory>

namespace betabrite {

// Connects within the settings' timeout; tells why and returns null when it cannot.
std::unique_ptr<Link> connectTcp(const Settings& settings);

} // namespace betabrite
