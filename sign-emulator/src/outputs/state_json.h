#pragma once

#include <ctime>
#include <string>

#include "memory/sign_memory.h"

namespace signemu {

// The sign's memory as JSON: every file with its size and protection, for
// text files their pages with position, mode, text and coloured runs, for
// strings their text, for small pictures their dots; then the priority file,
// the run sequence, which files are being shown, the clock at `hostNow`, the
// speaker and the stored large and RGB pictures.
std::string stateJson(const SignMemory& memory, std::time_t hostNow);

// Writes the JSON through a temporary file and a rename, so readers never
// see it half written. Returns false and sets `error` if it cannot.
bool writeStateJson(const std::string& path, const SignMemory& memory, std::string& error);

} // namespace signemu
