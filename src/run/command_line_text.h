#pragma once

#include <vector>

#include "common/byte_string.h"

// The message typed after the program's name: every argument but the first,
// joined by exactly one blank, bytes unchanged. Empty when nothing follows.
ByteString formCommandLineText(const std::vector<ByteString>& argumentsWithProgram);
