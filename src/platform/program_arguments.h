#pragma once

#include <vector>

#include "common/byte_string.h"

namespace platform {

// The command line's tokens, the program's own path first. On POSIX the
// shell has already split them and they are argv as given. On Windows the
// process gets one string (GetCommandLineA: the bytes as typed, in the
// system's ANSI code page, so an accented letter stays one byte), split here
// by splitCommandLine's rules rather than the C runtime's.
std::vector<ByteString> programArguments(int argc, char** argv);

} // namespace platform
