// A sign behind a serial device server that takes its line settings over Telnet COM-port
// control (RFC 2217): rfc2217://HOST:PORT.
#pragma once

#include "settings/settings.h"
#include "transports/link.h"

#include <memory>

namespace betabrite {

// Finds the host, connects, sets the server's line to BETABRITE_SIGN_LINE_SETTINGS and waits for it
// to confirm them, all within one timeout (the settings'); tells why and returns null when it cannot.
std::unique_ptr<Link> connectRfc2217(const Settings& settings);

} // namespace betabrite
