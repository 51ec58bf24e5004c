#pragma once

#include <string>

#include "sign_memory.h"

namespace signemu {

// The sign's memory as JSON: every file with its size and protection, and for
// text files their pages with position, mode, text and coloured runs.
std::string stateJson(const SignMemory& memory);

// Writes the JSON through a temporary file and a rename, so readers never
// see it half written. Returns false and sets `error` if it cannot.
bool writeStateJson(const std::string& path, const SignMemory& memory, std::string& error);

} // namespace signemu
