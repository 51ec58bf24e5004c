// UUCP lock files (/var/lock/LCK..ttyUSB0), as minicom, cu and picocom leave them.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace betabrite {

// The process a lock file's contents name, or 0 when they name none: the ASCII form (the number,
// usually padded with blanks to ten digits, then a newline or a blank and more words) or the
// native binary int of older programs. Zero, a negative or out-of-range number and anything else
// name none: such a lock is stale.
pid_t uucpLockOwner(std::string_view contents);

// "process N holds it (lock file F)" when a lock file for the device at `path` names a process
// that still runs, else empty.
std::string uucpLockHolder(const std::string& path);

} // namespace betabrite
