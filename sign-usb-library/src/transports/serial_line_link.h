// A sign on a serial line: an RS-232 port or a USB-serial adapter, found by its device path.
#pragma once

#include "settings/settings.h"
#include "transports/link.h"

#include <memory>

namespace betabrite {

// Opens BETABRITE_SIGN_LINE's device exclusively with BETABRITE_SIGN_LINE_SETTINGS; tells why and
// returns null when it cannot.
std::unique_ptr<Link> openSerialLine(const Settings& settings);

// For a process about to end without closing the link: gives the open serial line back as it was
// found (its settings, and on POSIX its exclusive mode) and leaves the rest to the process's end.
// Takes no lock and allocates nothing, so a signal handler may call it. True when a line was open.
bool giveBackSerialLineAtOnce() noexcept;

} // namespace betabrite
