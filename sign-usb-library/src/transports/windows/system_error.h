// Windows' own words for an error code, for reason lines.
#pragma once

#include <string>

namespace betabrite {

// "The system cannot find the file specified (error 2)": the system's message, one line, and the number.
std::string systemErrorText(unsigned long code);

// "(text)", built by appending: the cross compiler's GCC 12 warns falsely (-Wrestrict) on "(" + a temporary.
std::string inParentheses(const std::string& text);

} // namespace betabrite
