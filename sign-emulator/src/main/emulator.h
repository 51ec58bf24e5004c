#pragma once

#include <optional>
#include <string>

#include "main/options.h"

namespace signemu {

// Runs the emulated sign until a stop signal, a closed window or
// --exit-after; returns the exit status.
int runEmulator(const Options& options);

// The socket's path as printed, always absolute: handed to programs that may
// run in another folder. nullopt with `error` set when there is no default place.
std::optional<std::string> socketPath(const Options& options, std::string& error);

} // namespace signemu
