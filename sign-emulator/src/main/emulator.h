#pragma once

#include "main/options.h"

namespace signemu {

// Runs the emulated sign until a stop signal, a closed window or
// --exit-after; returns the exit status.
int runEmulator(const Options& options);

} // namespace signemu
