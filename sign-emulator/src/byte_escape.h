#pragma once

#include <string>
#include <string_view>

namespace signemu {

// Renders bytes for a terminal or log: printable ASCII stays as it is,
// everything else (and the backslash itself) becomes \xHH or \\ so no raw
// control byte ever reaches the user's terminal.
std::string escapeBytes(std::string_view bytes);

} // namespace signemu
