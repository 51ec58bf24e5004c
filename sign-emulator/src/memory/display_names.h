#pragma once

#include <string>

#include "memory/sign_memory.h"

namespace signemu {

// The names the log and the JSON state give the sign's settings.
std::string fileTypeName(FileType type);
std::string positionName(char position);
std::string modeName(const std::string& mode);

} // namespace signemu
