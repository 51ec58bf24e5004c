#pragma once

#include <string>

namespace signemu {

// The POSIX shell line that exports BETABRITE_SIGN_SOCKET as `path`, for
// eval "$(sign-emulator --print-env)": the path single-quoted, so blanks,
// quotes, $, backquotes and line breaks in it stay one literal word.
std::string exportLine(const std::string& path);

} // namespace signemu
