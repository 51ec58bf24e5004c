// One-line explanations on standard error when the sign cannot be reached.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace betabrite {

void tellReason(std::string_view line);

// Bytes from the user's settings as they may appear in a reason line: printable ASCII
// stays, a backslash doubles, anything else becomes \xHH, so no raw control byte
// reaches the terminal.
std::string escapeBytes(std::string_view bytes);

// How much of a frame went out, as every transport's reason lines say it: "N of M bytes sent".
std::string bytesSent(std::size_t sent, std::size_t length);

// "(text)", built by appending: GCC 12 warns falsely (-Wrestrict) on "(" + a temporary at -O3.
std::string inParentheses(const std::string& text);

} // namespace betabrite
