// Keeping a serial device to ourselves, in the ways other serial programs look for.
#pragma once

#include <string>

namespace betabrite {

// Refuses a device another program holds (a UUCP lock file in /var/lock naming a live process,
// or an flock(2) on the device), then takes flock(2) on `fd` (it goes with the descriptor).
// Returns an empty string on success, else what keeps us out.
std::string lockDevice(int fd, const std::string& path);

} // namespace betabrite
