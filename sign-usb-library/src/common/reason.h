// One-line explanations on standard error when the sign cannot be reached.
#pragma once

#include <string>
#include <string_view>

namespace betabrite {

void tellReason(std::string_view line);

// Bytes from the user's settings as they may appear in a reason line: printable ASCII
// stays, a backslash doubles, anything else becomes \xHH, so no raw control byte
// reaches the terminal.
std::string escapeBytes(std::string_view bytes);

} // namespace betabrite
