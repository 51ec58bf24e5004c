#pragma once

#include <string_view>
#include <vector>

#include "common/byte_string.h"

namespace platform {

// Splits a whole command line, as a system that hands one string over gives
// it, into tokens. Whitespace separates tokens; a token that opens with a
// double quote runs to the next double quote (dropped) or to the end. There is
// no escape character, and a quote inside an unquoted token is ordinary.
std::vector<ByteString> splitCommandLine(std::string_view commandLine);

} // namespace platform
