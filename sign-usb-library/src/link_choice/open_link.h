// Choosing the way to the sign from the user's settings.
#pragma once

#include "settings/settings.h"
#include "transports/link.h"

#include <memory>

namespace betabrite {

// Opens the link the settings ask for; tells why and returns null when it cannot be opened.
std::unique_ptr<Link> openLink(const Settings& settings);

} // namespace betabrite
